#include "lib/json_events.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace welm {

namespace {

using Handler = nlohmann::json_sax<nlohmann::json>;
using Traits = std::streambuf::traits_type;

constexpr int end_of_text = Traits::eof();

// Enough significant digits to round any decimal number to the nearest
// double exactly: the halfway points between two doubles have at most 767.
// The digits beyond only matter by being all zero or not.
constexpr size_t kept_digits = 800;

// A text this long is likely to be longer still.
constexpr size_t long_text = 64 << 10;

// Beyond these a number is infinite or zero whatever its digits.
constexpr int64_t largest_exponent = 400;
constexpr int64_t largest_written_exponent = 1'000'000'000'000'000;

// The number conversion of the C locale, whatever locale the program runs in.
locale_t c_numbers() {
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return locale;
}

bool is_white_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lowest and highest byte that may follow `lead` as the first
// continuation byte of a UTF-8 sequence, and how many continuation bytes
// follow it; 0 for a byte that begins none.
struct Sequence {
  int continuations;
  unsigned char lowest;
  unsigned char highest;
};

Sequence sequence_of(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};  // no overlong forms
  if (lead == 0xED) return {2, 0x80, 0x9F};  // no surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};  // nothing beyond U+10FFFF
  return {0, 0, 0};
}

// A number's digits as they decide its value: the first `kept_digits`
// significant ones, whether any later one is not zero, and the power of ten
// of the last kept one.
struct Digits {
  std::string significant;
  bool more = false;
  int64_t exponent = 0;

  void integer_digit(char d) {
    if (significant.empty() && d == '0') return;
    if (significant.size() < kept_digits) {
      significant += d;
    } else {
      more = more || d != '0';
      ++exponent;
    }
  }
  void fraction_digit(char d) {
    if (significant.empty() && d == '0') {
      --exponent;
    } else if (significant.size() < kept_digits) {
      significant += d;
      --exponent;
    } else {
      more = more || d != '0';
    }
  }
};

// What reading at a value came to.
enum class Step { failed, opened, complete };

Step step_of(bool read) { return read ? Step::complete : Step::failed; }

class EventReader {
 public:
  EventReader(std::streambuf& text, Handler& handler, size_t longest_text)
      : text_(text), handler_(handler), longest_(longest_text) {}

  bool read() {
    current_ = text_.sbumpc();
    for (;;) {
      skip_white_space();
      const Step step = value();
      if (step == Step::failed) return false;
      if (step == Step::complete) {
        if (!after_value()) return false;
        if (open_.empty()) return true;
      }
    }
  }

 private:
  void advance() {
    current_ = text_.sbumpc();
    ++position_;
  }

  void skip_white_space() {
    while (is_white_space(current_)) advance();
  }

  bool fault(const char* what) {
    const auto error = nlohmann::detail::parse_error::create(101, position_, what, nullptr);
    handler_.parse_error(position_, current_ == end_of_text ? "" : std::string(1, Traits::to_char_type(current_)),
                         error);
    return false;
  }

  // One value, or the opening of a list or object that is not empty (and,
  // of an object, its first key).
  Step value() {
    switch (current_) {
      case '{':
        advance();
        if (!handler_.start_object(static_cast<size_t>(-1))) return Step::failed;
        skip_white_space();
        if (current_ == '}') {
          advance();
          return step_of(handler_.end_object());
        }
        open_.push_back(true);
        return member_key() ? Step::opened : Step::failed;
      case '[':
        advance();
        if (!handler_.start_array(static_cast<size_t>(-1))) return Step::failed;
        skip_white_space();
        if (current_ == ']') {
          advance();
          return step_of(handler_.end_array());
        }
        open_.push_back(false);
        return Step::opened;
      case '"': {
        std::string text;
        return step_of(read_text(text) && handler_.string(text));
      }
      case 't':
        return step_of(literal("true") && handler_.boolean(true));
      case 'f':
        return step_of(literal("false") && handler_.boolean(false));
      case 'n':
        return step_of(literal("null") && handler_.null());
      default:
        if (current_ == '-' || is_digit(current_)) return step_of(number());
        return step_of(fault("a value expected"));
    }
  }

  // What may follow a complete value: the ends of the lists and objects it
  // closes, then a comma (and the next member's key), or the end of the
  // text. True when a value is to be read next, or the text ended well.
  bool after_value() {
    for (;;) {
      skip_white_space();
      if (open_.empty()) return current_ == end_of_text || fault("the end of the text expected");
      const bool object = open_.back();
      if (current_ == ',') {
        advance();
        if (!object) return true;
        skip_white_space();
        return member_key();
      }
      if (current_ != (object ? '}' : ']')) return fault(object ? "',' or '}' expected" : "',' or ']' expected");
      advance();
      open_.pop_back();
      if (!(object ? handler_.end_object() : handler_.end_array())) return false;
    }
  }

  bool member_key() {
    if (current_ != '"') return fault("a key expected");
    std::string key;
    if (!read_text(key) || !handler_.key(key)) return false;
    skip_white_space();
    if (current_ != ':') return fault("':' expected");
    advance();
    return true;
  }

  bool literal(std::string_view word) {
    for (const char c : word) {
      if (current_ != c) return fault("a literal expected");
      advance();
    }
    return true;
  }

  // A long text takes its whole room at once, not by doubling: the buffers
  // it grows out of, each twice the one before, would stay with the
  // allocator, and the last would reach twice the bound.
  void keep(std::string& out, char c) const {
    if (out.size() > longest_) return;
    if (out.size() == out.capacity() && out.size() >= long_text && longest_ < SIZE_MAX) out.reserve(longest_ + 1);
    out += c;
  }

  bool read_text(std::string& out) {
    for (advance();; advance()) {
      const int c = current_;
      if (c == '"') {
        advance();
        return true;
      }
      if (c == end_of_text) return fault("an unclosed text");
      if (c < 0x20 && c >= 0) return fault("a control character in a text");
      if (c == '\\') {
        if (!escape(out)) return false;
      } else if (c < 0x80) {
        keep(out, static_cast<char>(c));
      } else if (!multi_byte(out)) {
        return false;
      }
    }
  }

  bool multi_byte(std::string& out) {
    const Sequence sequence = sequence_of(static_cast<unsigned char>(current_));
    if (sequence.continuations == 0) return fault("invalid UTF-8");
    keep(out, Traits::to_char_type(current_));
    for (int i = 0; i < sequence.continuations; ++i) {
      advance();
      const int c = current_;
      const int lowest = i == 0 ? sequence.lowest : 0x80;
      const int highest = i == 0 ? sequence.highest : 0xBF;
      if (c < lowest || c > highest) return fault("invalid UTF-8");
      keep(out, Traits::to_char_type(c));
    }
    return true;
  }

  // Four hex digits after "\u"; the reading stands on the last of them.
  bool code_unit(int& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      advance();
      const int digit = hex_value(current_);
      if (digit < 0) return fault("four hex digits expected after \\u");
      unit = unit * 16 + digit;
    }
    return true;
  }

  bool escape(std::string& out) {
    advance();
    switch (current_) {
      case '"': keep(out, '"'); return true;
      case '\\': keep(out, '\\'); return true;
      case '/': keep(out, '/'); return true;
      case 'b': keep(out, '\b'); return true;
      case 'f': keep(out, '\f'); return true;
      case 'n': keep(out, '\n'); return true;
      case 'r': keep(out, '\r'); return true;
      case 't': keep(out, '\t'); return true;
      case 'u': break;
      default: return fault("an unknown escape");
    }
    int unit = 0;
    if (!code_unit(unit)) return false;
    uint32_t code_point = static_cast<uint32_t>(unit);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fault("a low surrogate without a high one");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      advance();
      if (current_ != '\\') return fault("a high surrogate without a low one");
      advance();
      if (current_ != 'u') return fault("a high surrogate without a low one");
      int low = 0;
      if (!code_unit(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fault("a high surrogate without a low one");
      code_point = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
    }
    if (code_point < 0x80) {
      keep(out, static_cast<char>(code_point));
    } else if (code_point < 0x800) {
      keep(out, static_cast<char>(0xC0 | (code_point >> 6)));
      keep(out, static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
      keep(out, static_cast<char>(0xE0 | (code_point >> 12)));
      keep(out, static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
      keep(out, static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
      keep(out, static_cast<char>(0xF0 | (code_point >> 18)));
      keep(out, static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
      keep(out, static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
      keep(out, static_cast<char>(0x80 | (code_point & 0x3F)));
    }
    return true;
  }

  // Takes the current character into the number's text.
  void take(std::string& text) {
    keep(text, Traits::to_char_type(current_));
    advance();
  }

  bool number() {
    std::string text;
    Digits digits;
    const bool negative = current_ == '-';
    if (negative) take(text);
    if (!is_digit(current_)) return fault("a digit expected");
    size_t integer_digits = 0;
    if (current_ == '0') {
      ++integer_digits;
      take(text);
    } else {
      while (is_digit(current_)) {
        ++integer_digits;
        digits.integer_digit(Traits::to_char_type(current_));
        take(text);
      }
    }
    bool whole = true;
    if (current_ == '.') {
      whole = false;
      take(text);
      if (!is_digit(current_)) return fault("a digit expected");
      while (is_digit(current_)) {
        digits.fraction_digit(Traits::to_char_type(current_));
        take(text);
      }
    }
    if (current_ == 'e' || current_ == 'E') {
      whole = false;
      take(text);
      bool below_one = false;
      if (current_ == '+' || current_ == '-') {
        below_one = current_ == '-';
        take(text);
      }
      if (!is_digit(current_)) return fault("a digit expected");
      int64_t written = 0;
      while (is_digit(current_)) {
        written = std::min(written * 10 + (current_ - '0'), largest_written_exponent);
        take(text);
      }
      digits.exponent += below_one ? -written : written;
    }
    // Integers as the reader gives them: unsigned, or signed with a sign,
    // and a double where they do not fit.
    if (whole && integer_digits <= 20) {
      const std::string& d = digits.significant.empty() ? std::string("0") : digits.significant;
      if (negative) {
        const std::string signed_text = "-" + d;
        int64_t value = 0;
        const auto [end, error] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
        if (error == std::errc()) return handler_.number_integer(value);
      } else {
        uint64_t value = 0;
        const auto [end, error] = std::from_chars(d.data(), d.data() + d.size(), value);
        if (error == std::errc()) return handler_.number_unsigned(value);
      }
    }
    const double value = value_of(digits, negative);
    if (!std::isfinite(value)) return fault("a number beyond the largest double");
    return handler_.number_float(value, text);
  }

  static double value_of(Digits& digits, bool negative) {
    if (digits.significant.empty()) return negative ? -0.0 : 0.0;
    if (digits.more) {
      // One more digit that is not zero stands for all the dropped ones.
      digits.significant += '1';
      --digits.exponent;
    }
    const int64_t magnitude = static_cast<int64_t>(digits.significant.size()) + digits.exponent;
    if (magnitude > largest_exponent) return negative ? -HUGE_VAL : HUGE_VAL;
    if (magnitude < -largest_exponent) return negative ? -0.0 : 0.0;
    const std::string written =
        (negative ? "-" : "") + digits.significant + "e" + std::to_string(digits.exponent);
    return strtod_l(written.c_str(), nullptr, c_numbers());
  }

  std::streambuf& text_;
  Handler& handler_;
  size_t longest_;
  int current_ = end_of_text;
  size_t position_ = 0;
  std::vector<bool> open_;  // true for an object
};

}  // namespace

bool read_json_events(std::streambuf& text, nlohmann::json_sax<nlohmann::json>& handler, size_t longest_text) {
  return EventReader(text, handler, longest_text).read();
}

}  // namespace welm
