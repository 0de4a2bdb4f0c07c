/*
 * Checks the semantic version parser and the order it defines. A table of pairs must compare
 * strictly lower and strictly higher in both directions. Build metadata and a leading lowercase v
 * must not change equality, and each malformed text must parse to nothing.
 */
#include "shell/semantic_version.h"

#include <gtest/gtest.h>

namespace welm {
namespace {

// Parses text the test expects to be valid. A failed parse is recorded as a test failure and
// yields a default-constructed version, so the comparison that called it still runs.
SemanticVersion parsed(const char* text) {
  auto version = parse_semantic_version(text);
  EXPECT_TRUE(version) << text;
  return version.value_or(SemanticVersion{});
}

TEST(SemanticVersion, PrecedenceTable) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  const Case cases[] = {
      {"1.0.0", "1.0.1"},       {"1.0.9", "1.0.10"},      {"1.9.9", "2.0.0"},
      {"1.0.0", "1.1.0"},       {"1.0.0-alpha", "1.0.0"}, {"1.0.0", "1.0.1-beta"},
      // The chain of the semantic versioning rules, pairwise.
      {"1.0.0-alpha", "1.0.0-alpha.1"}, {"1.0.0-alpha.1", "1.0.0-alpha.beta"}, {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-beta.2"},   {"1.0.0-beta.2", "1.0.0-beta.11"},     {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},          {"1.0.0-9", "1.0.0-10"},               {"1.0.0-99", "1.0.0-a"},
      {"9.9.9", "10.0.0"},              {"1.0.0", "18446744073709551615.0.0"},
  };
  // Both operators are checked so that < and > cannot disagree. For example, beta.2 must sort
  // below beta.11, so numeric identifiers compare by value and not as text.
  for (const auto& [lower, higher] : cases) {
    EXPECT_LT(parsed(lower), parsed(higher)) << lower << " < " << higher;
    EXPECT_GT(parsed(higher), parsed(lower)) << higher << " > " << lower;
  }
}

TEST(SemanticVersion, EqualDespiteBuildMetadataAndPrefix) {
  EXPECT_EQ(parsed("1.0.0"), parsed("1.0.0"));
  EXPECT_EQ(parsed("1.0.0+build.5"), parsed("1.0.0"));
  EXPECT_EQ(parsed("v1.2.3"), parsed("1.2.3"));
  EXPECT_EQ(parsed("1.0.0-rc.1+x"), parsed("1.0.0-rc.1"));
}

TEST(SemanticVersion, RejectsMalformedVersions) {
  // The table above accepts 18446744073709551615, the largest 64-bit value, as a major version, so
  // one more than that must be refused here.
  for (const char* text : {"", "1", "1.0", "1.0.0.1", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0-beta..1",
                           "1.0.0+", "1.0.0-be ta", "a.b.c", "1.0.x", "-1.0.0", "1.0.0 ", " 1.0.0", "V1.0.0",
                           "18446744073709551616.0.0", "1..0"}) {
    EXPECT_FALSE(parse_semantic_version(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace welm
