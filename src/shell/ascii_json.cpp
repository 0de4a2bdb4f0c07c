#include "shell/ascii_json.h"

#include <cstdint>
#include <cstring>

#include <unicode/utf8.h>

namespace welm {

namespace {

void append_escape(std::string& out, uint32_t unit) {
  static constexpr char hex[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF],
                         hex[unit & 0xF]};
  out.append(escape, sizeof escape);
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
  walk(json, [&](std::string_view run) { out.append(run); }, [&](uint32_t unit) { append_escape(out, unit); });
}

size_t ascii_size(std::string_view json) {
  size_t size = 0;
  walk(json, [&](std::string_view run) { size += run.size(); }, [&](uint32_t) { size += 6; });
  return size;
}

}  // namespace

void append_ascii_json(std::string& out, std::string_view json) {
  out.reserve(out.size() + ascii_size(json));
  append_walked(out, json);
}

std::string ascii_json_text(std::string_view head, std::string_view json, std::string_view tail, size_t room) {
  std::string text;
  text.reserve(head.size() + ascii_size(json) + tail.size() + room);
  text.append(head);
  append_walked(text, json);
  text.append(tail);
  return text;
}

}  // namespace welm
