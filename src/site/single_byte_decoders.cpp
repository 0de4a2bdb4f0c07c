// The single-byte encodings, x-user-defined and the replacement encoding.
#include "site/decoding_queue.h"
#include "site/text_decoders.h"

namespace welm::site {

std::string decode_single_byte(std::string_view bytes, const SingleByteIndex& index) {
  TextSink out(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.ascii(byte);
    } else if (const char16_t code_point = index.code_points[byte - 0x80]) {
      out.code_point(code_point);
    } else {
      out.error();
    }
  }
  return out.take();
}

std::string decode_x_user_defined(std::string_view bytes) {
  TextSink out(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.ascii(byte);
    } else {
      // Each upper byte maps to its own code point: 0x80 gives U+F780 and 0xFF gives U+F7FF.
      out.code_point(0xF780 + byte - 0x80);
    }
  }
  return out.take();
}

std::string decode_replacement(std::string_view bytes) {
  // Any non-empty input, whatever its bytes, becomes one U+FFFD in UTF-8; an empty input stays
  // empty.
  return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
}

}  // namespace welm::site
