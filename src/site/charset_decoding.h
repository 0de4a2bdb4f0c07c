#pragma once
// A response body as text, decoded as a browser decodes it by the declared
// character set: labels of the WHATWG Encoding Standard, UTF-8 when none is
// declared or the label is unknown, a byte-order mark winning over the label,
// U+FFFD for each malformed sequence.
#include <optional>
#include <string>
#include <string_view>

namespace welm::site {

// The charset parameter of the MIME type that a Content-Type gives (the values
// of all its headers joined with ", "), unquoted; none without one.
std::optional<std::string> charset_of(std::string_view content_type);

// The encoding's name for a label ("latin1" gives "windows-1252"), or none
// for a label the standard does not know.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// The body as UTF-8 text, by the charset of `content_type` (may be absent;
// several headers joined with ", ").
std::string decode_body(std::string_view body, std::optional<std::string_view> content_type);
// The same for a body that is no longer needed: well-formed UTF-8 becomes the
// text without a copy.
std::string decode_owned_body(std::string body, std::optional<std::string_view> content_type);

}  // namespace welm::site
