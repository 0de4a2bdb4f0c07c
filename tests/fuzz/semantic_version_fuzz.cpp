// Versions as the feed and the program name them: any text parses or not;
// the order of two parsed versions (the text before and after the first line
// feed) is a total order.
#include <compare>

#include "fuzz_support.h"
#include "shell/semantic_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = welm::fuzz::input_text(data, size);
  const auto whole = welm::parse_semantic_version(text);
  if (whole) FUZZ_CHECK((*whole <=> *whole) == 0);

  const auto [first_text, second_text] = welm::fuzz::split_once(text, "\n");
  const auto first = welm::parse_semantic_version(first_text);
  const auto second = welm::parse_semantic_version(second_text);
  if (!first || !second) return 0;
  const auto forward = *first <=> *second;
  const auto backward = *second <=> *first;
  FUZZ_CHECK((forward < 0) == (backward > 0));
  FUZZ_CHECK((forward == 0) == (backward == 0));
  FUZZ_CHECK((forward == 0) == (*first == *second));
  return 0;
}
