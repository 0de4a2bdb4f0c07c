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

}  // namespace

void append_ascii_json(std::string& out, std::string_view json) {
  out.reserve(out.size() + json.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(json.data());
  const auto length = static_cast<int64_t>(json.size());
  int64_t at = 0;
  while (at < length) {
    const int64_t run_end = ascii_run_end(bytes, at, length);
    out.append(json.data() + at, static_cast<size_t>(run_end - at));
    at = run_end;
    if (at == length) break;
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, at, length, c);
    const auto code_point = static_cast<uint32_t>(c);
    if (code_point > 0xFFFF) {
      append_escape(out, 0xD800 + ((code_point - 0x10000) >> 10));
      append_escape(out, 0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      append_escape(out, code_point);
    }
  }
}

namespace {

constexpr size_t escape_length = 6;

void write_escape(char* at, uint32_t unit) {
  static constexpr char hex[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF],
                         hex[unit & 0xF]};
  std::memcpy(at, escape, escape_length);
}

// Writes the escapes of one character at `at`; how many bytes they take.
size_t write_escapes(char* at, uint32_t code_point) {
  if (code_point <= 0xFFFF) {
    write_escape(at, code_point);
    return escape_length;
  }
  write_escape(at, 0xD800 + ((code_point - 0x10000) >> 10));
  write_escape(at + escape_length, 0xDC00 + ((code_point - 0x10000) & 0x3FF));
  return 2 * escape_length;
}

// The length of the ASCII form of `json`.
size_t ascii_length(std::string_view json) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(json.data());
  const auto length = static_cast<int64_t>(json.size());
  size_t ascii = 0;
  int64_t at = 0;
  while (at < length) {
    const int64_t run_end = ascii_run_end(bytes, at, length);
    ascii += static_cast<size_t>(run_end - at);
    at = run_end;
    if (at == length) break;
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, at, length, c);
    ascii += c > 0xFFFF ? 2 * escape_length : escape_length;
  }
  return ascii;
}

}  // namespace

std::string wrap_ascii_json(std::string_view head, std::string json, std::string_view tail) {
  const size_t ascii = ascii_length(json);
  const size_t total = head.size() + ascii + tail.size();
  if (total > json.capacity()) {
    std::string out;
    out.reserve(total);
    out.append(head);
    append_ascii_json(out, json);
    out.append(tail);
    return out;
  }
  // The text moves to the end of its ASCII form's place and is written from
  // the front: an escape is never shorter than the character it stands
  // for, so the writing never overtakes what is still to be read.
  const size_t size = json.size();
  const size_t from = head.size() + ascii - size;
  json.resize(total);
  char* data = json.data();
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  std::memmove(data + from, data, size);
  std::memcpy(data, head.data(), head.size());
  size_t write = head.size();
  auto read = static_cast<int64_t>(from);
  const auto end = static_cast<int64_t>(from + size);
  while (read < end) {
    const int64_t run_end = ascii_run_end(bytes, read, end);
    const auto run = static_cast<size_t>(run_end - read);
    if (write != static_cast<size_t>(read)) std::memmove(data + write, data + read, run);
    write += run;
    read = run_end;
    if (read == end) break;
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, read, end, c);
    write += write_escapes(data + write, static_cast<uint32_t>(c));
  }
  std::memcpy(data + write, tail.data(), tail.size());
  return json;
}

}  // namespace welm
