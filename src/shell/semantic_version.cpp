/*
 * Parses strict semantic versions into numbers and pre-release identifiers and orders them by
 * precedence. Parsing validates and drops build metadata, splits off the pre-release at the first
 * dash, and requires exactly three core numbers. Comparison goes by core numbers first, then a
 * release over its pre-release, then identifier by identifier.
 */
#include "shell/semantic_version.h"

#include <algorithm>
#include <charconv>

namespace welm {

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::uint64_t> number(std::string_view text) {
  // Leading zeros are refused, so "01" fails while "0" passes; from_chars reports a value beyond
  // 64 bits as an error.
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  // Every separator yields a piece, so "1..2" gives an empty middle piece and a trailing dot an
  // empty last one, which callers refuse.
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  parts.push_back(text);
  return parts;
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_number = all_digits(a);
  const bool b_number = all_digits(b);
  if (a_number && b_number) {
    // No leading zeros, so the longer one is the greater number.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // Digit strings of equal length order the same as text as they do as numbers: "10" against "9"
    // is decided by length, "12" against "19" by text.
    return a.compare(b) <=> 0;
  }
  if (a_number != b_number) return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A release ranks above its own pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < common; ++i) {
    if (auto order = compare_identifiers(a.pre_release[i], b.pre_release[i]); order != 0) return order;
  }
  // When all shared identifiers are equal, the longer list wins, so alpha ranks below alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.')) {
      if (!identifier_chars(part)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  std::string_view pre;
  // The dash is searched only after build metadata is cut, and identifiers may contain dashes:
  // "1.0.0-x-y" has the single identifier "x-y".
  if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  SemanticVersion version;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  if (!pre.empty()) {
    for (auto part : split(pre, '.')) {
      // Numeric identifiers follow the same no-leading-zero rule as the core numbers, so
      // "1.0.0-01" is refused.
      if (!identifier_chars(part) || (all_digits(part) && !number(part))) return std::nullopt;
      version.pre_release.emplace_back(part);
    }
  }
  return version;
}

}  // namespace welm
