#include "site/style_sheets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace welm::site {
namespace {

// The first style text takes the markup's place: a page of megabytes must
// not stand in memory beside a style text that holds it once more.
TEST(FirstStyleText, JoinsTheStyleBlocksBeforeTheMarkupAndGivesTheMarkupUp) {
  const std::string body = "<p>" + std::string(64, 'x') + "</p>";
  const struct {
    const char* label;
    std::string markup;
    std::string text;
  } cases[] = {
      {"no style block: the markup itself", body, body},
      {"one block", "<style>p{color:#c0392b}</style>" + body, "p{color:#c0392b}<style>p{color:#c0392b}</style>" + body},
      {"two blocks, a line feed between them", "<style>a{}</style><style>b{}</style>" + body,
       "a{}\nb{}<style>a{}</style><style>b{}</style>" + body},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string markup = c.markup;
    const std::vector<std::string_view> pieces = first_style_pieces(markup);
    const std::string text = first_style_text(markup, pieces);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(markup.empty());
    EXPECT_EQ(markup.capacity(), std::string().capacity()) << "the markup's buffer is still held";
  }
}

}  // namespace
}  // namespace welm::site
