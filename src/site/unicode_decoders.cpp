// UTF-8 and UTF-16 as the Encoding Standard decodes them: one U+FFFD for each
// maximal part of a sequence that cannot be completed.
#include "lib/unicode_text.h"
#include "site/decoding_queue.h"
#include "site/text_decoders.h"

namespace welm::site {

std::string decode_utf8(std::string_view bytes) {
  // Well-formed text decodes to itself: one copy instead of a byte at a time.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  ByteQueue in(bytes);
  TextSink out(bytes.size());
  char32_t code_point = 0;
  int bytes_seen = 0;
  int bytes_needed = 0;
  int lower_boundary = 0x80;
  int upper_boundary = 0xBF;
  for (;;) {
    const int byte = in.read();
    if (byte == end_of_queue) {
      if (bytes_needed == 0) return out.take();
      bytes_needed = 0;
      out.error();
      continue;
    }
    if (bytes_needed == 0) {
      if (byte <= 0x7F) {
        out.ascii(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        bytes_needed = 1;
        code_point = static_cast<char32_t>(byte & 0x1F);
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower_boundary = 0xA0;
        if (byte == 0xED) upper_boundary = 0x9F;
        bytes_needed = 2;
        code_point = static_cast<char32_t>(byte & 0xF);
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower_boundary = 0x90;
        if (byte == 0xF4) upper_boundary = 0x8F;
        bytes_needed = 3;
        code_point = static_cast<char32_t>(byte & 0x7);
      } else {
        out.error();
      }
      continue;
    }
    if (byte < lower_boundary || byte > upper_boundary) {
      // The byte may start the next sequence: read it again.
      code_point = 0;
      bytes_needed = 0;
      bytes_seen = 0;
      lower_boundary = 0x80;
      upper_boundary = 0xBF;
      in.unread(1);
      out.error();
      continue;
    }
    lower_boundary = 0x80;
    upper_boundary = 0xBF;
    code_point = (code_point << 6) | static_cast<char32_t>(byte & 0x3F);
    if (++bytes_seen != bytes_needed) continue;
    out.code_point(code_point);
    code_point = 0;
    bytes_needed = 0;
    bytes_seen = 0;
  }
}

std::string decode_utf16(std::string_view bytes, bool big_endian) {
  ByteQueue in(bytes);
  TextSink out(bytes.size() + bytes.size() / 2);
  int leading_byte = end_of_queue;  // none
  char32_t leading_surrogate = 0;   // none
  for (;;) {
    const int byte = in.read();
    if (byte == end_of_queue) {
      if (leading_byte == end_of_queue && leading_surrogate == 0) return out.take();
      leading_byte = end_of_queue;
      leading_surrogate = 0;
      out.error();
      continue;
    }
    if (leading_byte == end_of_queue) {
      leading_byte = byte;
      continue;
    }
    const auto unit = static_cast<char32_t>(big_endian ? (leading_byte << 8) + byte : (byte << 8) + leading_byte);
    leading_byte = end_of_queue;
    if (leading_surrogate != 0) {
      const char32_t lead = leading_surrogate;
      leading_surrogate = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        out.code_point(0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      // The unit may start a pair of its own: read its two bytes again.
      in.unread(2);
      out.error();
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      leading_surrogate = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out.error();
    } else {
      out.code_point(unit);
    }
  }
}

}  // namespace welm::site
