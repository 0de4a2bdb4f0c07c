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

}  // namespace welm
