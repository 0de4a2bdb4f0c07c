/*
 * Reads the page's JSON messages. Two readers on nlohmann's event interface pull the head out
 * without building a tree. EnvelopeReader reads only the leading members and stops at the first
 * nested value. TopLevelReader reads every top-level member of the whole text. A full read first
 * rewrites lone surrogate escapes, then parses under the message depth limit.
 */
#include "shell/page_message.h"

#include <cstring>

namespace welm {

using nlohmann::json;

namespace {

// Stops at the first object or list, or once the head is complete.
class EnvelopeReader : public nlohmann::json_sax<json> {
 public:
  PageEnvelope envelope;

  bool null() override { return top_level(); }
  bool boolean(bool) override { return top_level(); }
  bool number_integer(number_integer_t) override { return top_level(); }
  bool number_unsigned(number_unsigned_t) override { return top_level(); }
  bool number_float(number_float_t, const string_t&) override { return top_level(); }
  bool string(string_t& value) override {
    if (depth_ != 1) return false;
    if (key_ == "kind") envelope.kind = value;
    if (key_ == "cmd") envelope.command = value;
    if (key_ == "op") envelope.operation = value;
    // Reading stops once a kind and a command or operation are known: for
    // {"kind":"invoke","cmd":"search","args":{...}} it ends after "search", before the arguments
    // are reached.
    return envelope.kind.empty() || (envelope.command.empty() && envelope.operation.empty());
  }
  bool binary(binary_t&) override { return false; }
  // Only the outermost object is entered; a nested object raises the count to 2 and stops the
  // parse, as do lists and a top level that is no object.
  bool start_object(std::size_t) override { return ++depth_ == 1; }
  bool key(string_t& value) override {
    key_ = value;
    return true;
  }
  bool end_object() override { return false; }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool top_level() const { return depth_ == 1; }
  int depth_ = 0;
  std::string key_;
};

// Goes through the whole message, nested values skipped.
class TopLevelReader : public nlohmann::json_sax<json> {
 public:
  PageEnvelope envelope;

  bool null() override { return member(""); }
  bool boolean(bool) override { return member(""); }
  bool number_integer(number_integer_t) override { return member(""); }
  bool number_unsigned(number_unsigned_t) override { return member(""); }
  bool number_float(number_float_t, const string_t&) override { return member(""); }
  bool string(string_t& value) override { return member(value); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t& value) override {
    if (depth_ == 1) key_ = value;
    return true;
  }
  // Closing the outermost value brings the count back to 0 and ends the walk; inner closings keep
  // it going.
  bool end_object() override { return --depth_ > 0; }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return --depth_ > 0; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // A member of the top level that is no text leaves its name empty.
  bool member(const std::string& value) {
    if (depth_ != 1) return true;
    // Each match overwrites, so the last member of a name decides, and a number or nested value
    // under it clears the field: {"cmd":"a","cmd":1} leaves the command empty.
    if (key_ == "kind") envelope.kind = value;
    if (key_ == "cmd") envelope.command = value;
    if (key_ == "op") envelope.operation = value;
    return true;
  }
  bool enter() {
    member("");
    ++depth_;
    return true;
  }
  int depth_ = 0;
  std::string key_;
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape at `at`, or -1.
long escaped_unit(const std::string& text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_value(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace

PageEnvelope peek_envelope(std::string_view text) {
  EnvelopeReader reader;
  (void)json::sax_parse(text, &reader, json::input_format_t::json, /*strict=*/false);
  return reader.envelope;
}

PageEnvelope read_top_level_envelope(std::string_view text) {
  TopLevelReader reader;
  (void)json::sax_parse(text, &reader, json::input_format_t::json, /*strict=*/false);
  return reader.envelope;
}

void replace_lone_surrogate_escapes(std::string& text) {
  const auto is_high = [](long unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  size_t at = 0;
  while (at < text.size()) {
    const void* found = std::memchr(text.data() + at, '\\', text.size() - at);
    if (!found) return;
    at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    const long unit = escaped_unit(text, at);
    if (unit < 0) {
      // Skipping both characters keeps an escaped backslash from making the next character look
      // like an escape, so a doubled backslash followed by uD800 stays plain text.
      at += 2;  // any other escape, "\\" included, is two characters
      continue;
    }
    if (is_high(unit) && is_low(escaped_unit(text, at + 6))) {
      at += 12;
      continue;
    }
    // Only the four hex digits are replaced, so the length and every later position stay the same.
    if (is_high(unit) || is_low(unit)) text.replace(at + 2, 4, "FFFD");
    at += 6;
  }
}

Result<json, JsonReadError> read_page_message(std::string text) {
  // Rewritten before the read, since the JSON reader refuses a surrogate escape that is not half
  // of a pair.
  replace_lone_surrogate_escapes(text);
  return read_json_text(text, page_message_depth);
}

std::string text_field(const json& message, const char* key) {
  const auto it = message.find(key);
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace welm
