#include "audit/audit_patterns.h"

#include <string>
#include <string_view>

namespace welm::audit_patterns {

namespace {

// RE2's \s and \d know ASCII only; pages are written in any script, so the
// patterns below are written as usual and their \s and \d widened to Unicode.
std::string with_unicode_classes(std::string_view pattern) {
  constexpr std::string_view space =
      R"([\t-\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}])";
  constexpr std::string_view digit = R"(\p{Nd})";
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      const char next = pattern[++i];
      if (next == 's') {
        out += space;
      } else if (next == 'd') {
        out += digit;
      } else {
        out += '\\';
        out += next;
      }
    } else {
      out += pattern[i];
    }
  }
  return out;
}

const RE2& compiled(std::string_view pattern) {
  RE2::Options options;  // UTF-8, leftmost-first as in Perl; [^>] spans lines
  options.set_log_errors(false);
  // Never freed: detached tasks may still use it while the process ends.
  const auto* re = new RE2(with_unicode_classes(pattern), options);
  return *re;
}

}  // namespace

const RE2& viewport() {
  static const RE2& re = compiled(R"re((?i)<meta[^>]+name\s*=\s*["']?viewport)re");
  return re;
}

const RE2& copyright() {
  static const RE2& re = compiled(
      R"re((?i)(?:©|&copy;|&#169;|copyright)\s*(?:by\s+)?(?:(?:19|20)\d{2}\s*[-–/]\s*)?((?:19|20)\d{2}))re");
  return re;
}

const RE2& generator() {
  static const RE2& re =
      compiled(R"re((?i)<meta[^>]+name\s*=\s*["']generator["'][^>]*content\s*=\s*["']([^"']+))re");
  return re;
}

const RE2& parked() {
  static const RE2& re = compiled(
      "(?i)(domain (is|ist) (for sale|zu verkaufen)|this domain (is|may be) for sale|coming soon|"
      "under construction|website (ist )?im aufbau|seite (ist )?im aufbau|wird gerade (erstellt|überarbeitet)|"
      "parked domain|domain parking)");
  return re;
}

const RE2& wordpress() {
  static const RE2& re = compiled(R"re((?i)wordpress\s+(\d+)\.(\d+))re");
  return re;
}

}  // namespace welm::audit_patterns
