#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "commands/dispatcher.h"
#include "shell/embedded_assets.h"

namespace welm {
namespace {

// Every command the page's scripts, as the window serves them, invoke by name is a row of the
// command table; a misspelt name would otherwise show only in the window, as "not found".
// first_calls.js asks for its commands through `ask('name')`.
TEST(CommandTable, ServesEveryCommandThePageInvokes) {
  const std::regex invoked(R"(\b(?:invoke|ask)\('([^']*)')");
  int found = 0;
  for (const EmbeddedAsset& asset : embedded_assets()) {
    if (!asset.key.ends_with(".js")) continue;
    const auto script = unpack_asset(asset.key);
    ASSERT_TRUE(script) << asset.key;
    for (auto it = std::sregex_iterator(script->begin(), script->end(), invoked); it != std::sregex_iterator(); ++it) {
      ++found;
      EXPECT_NE(find_command((*it)[1].str()), nullptr) << asset.key << ": " << (*it)[1];
    }
  }
  EXPECT_GT(found, 0) << "the page calls its commands through invoke('name', …)";
}

}  // namespace
}  // namespace welm
