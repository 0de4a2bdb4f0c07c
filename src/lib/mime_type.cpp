#include "lib/mime_type.h"

#include <algorithm>

#include "lib/ascii_text.h"

namespace welm {

namespace {

// Header bytes are read one byte to one code point (U+0000 to U+00FF).

bool is_http_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_http_tab_or_space(char c) { return c == ' ' || c == '\t'; }

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

// Tab, U+0020 to U+007E and U+0080 to U+00FF.
bool is_quoted_string_text(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return false;
  }
  return true;
}

std::string_view trim(std::string_view text, bool (*blank)(char)) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trim_end(std::string_view text, bool (*blank)(char)) {
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The bytes from `at` up to the first of `stops` (or the end); `at` moves past them.
std::string_view collect_until(std::string_view text, size_t& at, std::string_view stops) {
  const size_t start = at;
  at = std::min(text.find_first_of(stops, at), text.size());
  return text.substr(start, at - start);
}

// A quoted string starting at the quote at `at`, which moves past its closing
// quote (or to the end, when it is never closed). With `extract_value` the
// text inside, escapes resolved; otherwise the bytes as they stand.
std::string collect_quoted_string(std::string_view text, size_t& at, bool extract_value) {
  const size_t start = at;
  std::string value;
  ++at;
  while (true) {
    value += collect_until(text, at, "\"\\");
    if (at >= text.size()) break;
    const char quote_or_backslash = text[at++];
    if (quote_or_backslash == '\\') {
      if (at >= text.size()) {
        value += '\\';
        break;
      }
      value += text[at++];
    } else {
      break;
    }
  }
  if (extract_value) return value;
  return std::string(text.substr(start, at - start));
}

// The comma-separated values of a header, a comma inside quotes not counted.
std::vector<std::string> split_header_value(std::string_view text) {
  std::vector<std::string> values;
  std::string value;
  size_t at = 0;
  while (true) {
    value += collect_until(text, at, "\",");
    if (at < text.size() && text[at] == '"') {
      value += collect_quoted_string(text, at, false);
      if (at < text.size()) continue;
    }
    values.emplace_back(trim(value, is_http_tab_or_space));
    value.clear();
    if (at >= text.size()) return values;
    ++at;  // the comma
  }
}

}  // namespace

std::optional<std::string> MimeType::parameter(std::string_view name) const {
  for (const auto& [key, value] : parameters) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string MimeType::serialize() const {
  std::string text = essence();
  for (const auto& [name, value] : parameters) {
    text += ";" + name + "=";
    if (is_token(value)) {
      text += value;
      continue;
    }
    text += '"';
    for (char c : value) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

std::optional<MimeType> parse_mime_type(std::string_view input) {
  const std::string_view text = trim(input, is_http_whitespace);
  size_t at = 0;
  const std::string_view type = collect_until(text, at, "/");
  if (!is_token(type) || at >= text.size()) return std::nullopt;
  ++at;  // the slash
  const std::string_view subtype = trim_end(collect_until(text, at, ";"), is_http_whitespace);
  if (!is_token(subtype)) return std::nullopt;

  MimeType mime{to_lower_ascii(type), to_lower_ascii(subtype), {}};
  while (at < text.size()) {
    ++at;  // the semicolon
    while (at < text.size() && is_http_whitespace(text[at])) ++at;
    const std::string name = to_lower_ascii(collect_until(text, at, ";="));
    if (at < text.size()) {
      if (text[at] == ';') continue;
      ++at;  // the equals sign
    }
    if (at >= text.size()) break;
    std::string value;
    if (text[at] == '"') {
      value = collect_quoted_string(text, at, true);
      collect_until(text, at, ";");  // anything after the closing quote is dropped
    } else {
      value = trim_end(collect_until(text, at, ";"), is_http_whitespace);
      if (value.empty()) continue;
    }
    if (is_token(name) && is_quoted_string_text(value) && !mime.parameter(name)) {
      mime.parameters.emplace_back(name, std::move(value));
    }
  }
  return mime;
}

std::optional<MimeType> extract_mime_type(std::string_view content_type) {
  std::optional<MimeType> mime;
  std::optional<std::string> charset;
  std::string essence;
  for (const std::string& value : split_header_value(content_type)) {
    auto parsed = parse_mime_type(value);
    if (!parsed || parsed->essence() == "*/*") continue;
    mime = std::move(parsed);
    if (mime->essence() != essence) {
      charset = mime->parameter("charset");
      essence = mime->essence();
    } else if (!mime->parameter("charset") && charset) {
      mime->parameters.emplace_back("charset", *charset);
    }
  }
  return mime;
}

}  // namespace welm
