#pragma once
// Semantic versions ("1.2.3-beta.2+build") and their precedence, which
// decides whether a release is newer than the running program.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace welm {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; build metadata is dropped

  // Precedence: a pre-release ranks below its release; identifiers compare
  // numerically when both are digits, digits rank below letters, and a
  // longer list ranks above its own prefix.
  friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
  friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) { return (a <=> b) == 0; }
};

// Strict form of major.minor.patch (no leading zeros); a leading "v" is allowed.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace welm
