#pragma once
// MIME types as browsers read them from a Content-Type header: the WHATWG MIME
// Sniffing Standard's parser, and the Fetch Standard's way of taking one type
// from several header values.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace welm {

struct MimeType {
  std::string type;     // lower-case
  std::string subtype;  // lower-case
  // In the order they came; names lower-case, each name once, values as
  // written (quotes and escapes removed).
  std::vector<std::pair<std::string, std::string>> parameters;

  std::string essence() const { return type + "/" + subtype; }
  std::optional<std::string> parameter(std::string_view name) const;
  // "type/subtype;name=value", a value quoted when it is empty or not a token.
  std::string serialize() const;
};

// One MIME type; none when the type or subtype is missing or not a token.
// Parameters with an invalid name or value are skipped, and of a name that
// occurs twice the first one counts.
std::optional<MimeType> parse_mime_type(std::string_view text);

// The MIME type of a response's Content-Type, given as the values of all its
// Content-Type headers joined with ", ". Each comma-separated value (commas
// inside quotes do not count) replaces the one before, except that values
// that fail to parse or are "*/*" are passed over, and a value of the same
// essence without a charset keeps the charset of the one before.
std::optional<MimeType> extract_mime_type(std::string_view content_type);

}  // namespace welm
