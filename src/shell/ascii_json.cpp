#include "shell/ascii_json.h"

#include <cstdint>
#include <cstring>

#include <unicode/utf8.h>

namespace welm {

namespace {

constexpr size_t escape_size = 6;

// Writes the \u escape of one UTF-16 unit at `at`.
void write_escape(char* at, uint32_t unit) {
  static constexpr char hex[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF],
                         hex[unit & 0xF]};
  std::memcpy(at, escape, escape_size);
}

// Where the run of ASCII that starts at `at` ends; eight bytes at a time.
int64_t ascii_run_end(const uint8_t* bytes, int64_t at, int64_t length) {
  while (length - at >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
    at += 8;
  }
  while (at < length && bytes[at] < 0x80) ++at;
  return at;
}

// Walks `json`: runs of ASCII as they stand, and each character beyond as the
// UTF-16 units its escapes stand for. Counting and writing walk alike.
template <typename Run, typename Unit>
void walk(std::string_view json, Run&& run, Unit&& unit) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(json.data());
  const auto length = static_cast<int64_t>(json.size());
  int64_t at = 0;
  while (at < length) {
    const int64_t run_end = ascii_run_end(bytes, at, length);
    run(json.substr(static_cast<size_t>(at), static_cast<size_t>(run_end - at)));
    at = run_end;
    if (at == length) break;
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, at, length, c);
    const auto code_point = static_cast<uint32_t>(c);
    if (code_point > 0xFFFF) {
      unit(0xD800 + ((code_point - 0x10000) >> 10));
      unit(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      unit(code_point);
    }
  }
}

void append_walked(std::string& out, std::string_view json) {
  walk(json, [&](std::string_view run) { out.append(run); }, [&](uint32_t unit) {
    char escape[escape_size];
    write_escape(escape, unit);
    out.append(escape, escape_size);
  });
}

size_t ascii_size(std::string_view json) {
  size_t size = 0;
  walk(json, [&](std::string_view run) { size += run.size(); }, [&](uint32_t) { size += escape_size; });
  return size;
}

}  // namespace

void append_ascii_json(std::string& out, std::string_view json) {
  out.reserve(out.size() + ascii_size(json));
  append_walked(out, json);
}

std::string wrap_ascii_json(std::string_view head, std::string json, std::string_view tail, size_t room) {
  const size_t size = json.size();
  const size_t ascii = ascii_size(json);
  const size_t total = head.size() + ascii + tail.size();
  if (total + room > json.capacity()) {
    std::string text;
    text.reserve(total + room);
    text.append(head);
    append_walked(text, json);
    text.append(tail);
    return text;
  }
  // The text moves to the end of its ASCII form's place and is written from
  // the front: an escape is never shorter than the character it stands for,
  // so the writing never overtakes what is still to be read.
  const size_t from = head.size() + ascii - size;
  json.resize(total);
  char* data = json.data();
  std::memmove(data + from, data, size);
  std::memcpy(data, head.data(), head.size());
  size_t write = head.size();
  walk(std::string_view(data + from, size),
       [&](std::string_view run) {
         if (run.data() != data + write) std::memmove(data + write, run.data(), run.size());
         write += run.size();
       },
       [&](uint32_t unit) {
         write_escape(data + write, unit);
         write += escape_size;
       });
  std::memcpy(data + write, tail.data(), tail.size());
  return json;
}

}  // namespace welm
