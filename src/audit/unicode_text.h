#pragma once
// Text as the audit reads it: bytes decoded leniently, case folded the way
// the page's languages need (ß, İ and Greek included), not just ASCII.
#include <string>
#include <string_view>

namespace welm {

// UTF-8 with every invalid sequence replaced by U+FFFD; a declared
// character set is deliberately not honoured.
std::string decode_utf8_lossy(std::string_view bytes);

// Full Unicode lower-casing (language-neutral) of valid UTF-8.
std::string to_lower_unicode(std::string_view text);

}  // namespace welm
