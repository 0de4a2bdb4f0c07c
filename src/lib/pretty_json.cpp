/*
 * Writes a nlohmann::json value as indented text. append_value walks the value recursively, two
 * spaces per level, and hands strings and keys to append_text and floating-point numbers to
 * json_float_text. append_text copies runs of plain bytes in one append each and escapes only the
 * quote, the backslash and control bytes. It checks each multi-byte UTF-8 sequence with
 * utf8_sequence_length, and a broken one is left to the library's strict dump to throw on.
 * json_float_text turns the shortest round-trip scientific digits from std::to_chars into plain or
 * exponent form.
 */
#include "lib/pretty_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace welm {

using nlohmann::json;

namespace {

// How many bytes the UTF-8 sequence at `at` takes, or 0 when it is broken
// (overlong forms and encoded surrogates included).
size_t utf8_sequence_length(const std::string& text, size_t at) {
  // byte() gives 0 past the end, so a sequence cut off by the end of the text fails its
  // continuation test instead of reading out of range.
  const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const unsigned lead = byte(at);
  const auto continuation = [&](size_t i) { return (byte(i) & 0xC0u) == 0x80u; };
  if (lead < 0x80) return 1;
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, so the range starts at 0xC2; C3
  // A9 gives 2.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned second = byte(at + 1);
    // E0 followed by less than A0 would be an overlong form, and ED followed by more than 9F would
    // encode a surrogate (U+D800 to U+DFFF).
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second > 0x9F) return 0;
    return continuation(at + 1) && continuation(at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned second = byte(at + 1);
    // F0 followed by less than 90 would be overlong, and F4 followed by more than 8F would lie
    // beyond U+10FFFF.
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second > 0x8F) return 0;
    return continuation(at + 1) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
  }
  // Continuation bytes 0x80 to 0xBF as a lead, and 0xF5 to 0xFF, never start a sequence.
  return 0;
}

void append_text(std::string& out, const std::string& text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  size_t plain_from = 0;
  // Multi-byte sequences stay inside the current plain run and are copied as they stand when it is
  // flushed.
  const auto flush = [&](size_t to) { out.append(text, plain_from, to - plain_from); };
  for (size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const size_t length = utf8_sequence_length(text, at);
      // The library's own error text for broken UTF-8.
      if (length == 0) (void)json(text).dump(-1, ' ', false, json::error_handler_t::strict);
      // The strict dump throws on the broken sequence, so a length of 0 never reaches this
      // advance.
      at += length;
      continue;
    }
    const char* escape = nullptr;
    switch (c) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '\b': escape = "\\b"; break;
      case '\f': escape = "\\f"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\t': escape = "\\t"; break;
      default: break;
    }
    if (escape || c < 0x20) {
      flush(at);
      if (escape) {
        out += escape;
      } else {
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
      }
      // The next plain run starts after the escaped byte, so that byte is not copied a second
      // time.
      plain_from = at + 1;
    }
    ++at;
  }
  // Copies the plain bytes after the last escape, or the whole text when nothing needed escaping.
  flush(text.size());
  out += '"';
}

void append_indent(std::string& out, int level) { out.append(static_cast<size_t>(level) * 2, ' '); }

void append_value(std::string& out, const json& value, int level) {
  switch (value.type()) {
    case json::value_t::object: {
      // An empty object or array stays on one line, with no inner newline or indent.
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      // Objects keep their members sorted by key.
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ",\n";
        first = false;
        append_indent(out, level + 1);
        append_text(out, key);
        out += ": ";
        append_value(out, member, level + 1);
      }
      out += '\n';
      append_indent(out, level);
      out += '}';
      return;
    }
    case json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ",\n";
        first = false;
        append_indent(out, level + 1);
        append_value(out, element, level + 1);
      }
      out += '\n';
      append_indent(out, level);
      out += ']';
      return;
    }
    case json::value_t::string: append_text(out, value.get_ref<const std::string&>()); return;
    case json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case json::value_t::number_integer: out += std::to_string(value.get<int64_t>()); return;
    case json::value_t::number_unsigned: out += std::to_string(value.get<uint64_t>()); return;
    case json::value_t::number_float: out += json_float_text(value.get<double>()); return;
    // Null, and any type without a case above, is written as null.
    default: out += "null"; return;
  }
}

}  // namespace

std::string json_float_text(double value) {
  // NaN and the infinities have no JSON form and become null.
  if (!std::isfinite(value)) return "null";
  // Zero is handled before to_chars so that its sign shows: negative zero gives "-0.0".
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  // The shortest digits that read back exactly, as d.ddde±x.
  char scientific[64];
  // Scientific format with no precision gives the shortest digits that round-trip; for example
  // 1234.5 becomes "1.2345e+03".
  const auto written = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  const std::string_view text(scientific, static_cast<size_t>(written.ptr - scientific));
  const size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  // For "1.2345e+03" the part after 'e' is "+03", and atoi reads it as 3.
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

  std::string out;
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits += c;
  }
  // The value is 0.<digits> times ten to the power of `point`.
  const int count = static_cast<int>(digits.size());
  // Worked cases: 1234.5 gives digits "12345" and point 4, which is the second branch, "1234.5".
  // 1e3 gives digits "1" and point 4, which is the first branch, "1000.0". 1e-3 gives point -2,
  // which is the third branch, "0.001". 1e21 gives point 22, which is the exponent form, "1e+21".
  const int point = exponent + 1;
  constexpr int widest_plain = 15;  // beyond this, and below 0.0001, the exponent form
  if (count <= point && point <= widest_plain) {
    out += digits;
    out.append(static_cast<size_t>(point - count), '0');
    out += ".0";
  } else if (0 < point && point <= widest_plain) {
    out.append(digits, 0, static_cast<size_t>(point));
    out += '.';
    out.append(digits, static_cast<size_t>(point));
  } else if (-4 < point && point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out.append(digits, 1);
    }
    const int shown = point - 1;
    out += shown < 0 ? "e-" : "e+";
    const int magnitude = std::abs(shown);
    // The exponent always has at least two digits: "e+05", not "e+5".
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  }
  return out;
}

std::string pretty_json_text(const json& value) {
  std::string out;
  out.reserve(128);
  append_value(out, value, 0);
  return out;
}

}  // namespace welm
