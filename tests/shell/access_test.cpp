/*
 * Checks three gates of the shell against tables of cases: which operation a window may ask for
 * from which page, which address counts as the start page, and which embedded files unpack and
 * with what content type. Each table pairs an input with the expected answer, and each loop prints
 * the failing input beside the mismatch.
 */
#include "shell/access.h"

#include <gtest/gtest.h>

#include "shell/embedded_assets.h"

namespace welm {
namespace {

TEST(Access, ShellOperationsOnlyForWindowMainOnItsOwnPages) {
  struct Case {
    const char* window;
    const char* page;
    const char* operation;
    bool admitted;
  };
  const Case cases[] = {
      {"main", "welm://localhost/index.html", "opener.openUrl", true},
      {"main", "welm://localhost/index.html", "process.relaunch", true},
      {"main", "welm://localhost/index.html", "updater.downloadAndInstall", true},
      {"main", "welm://localhost/index.html", "process.exit", false},
      {"main", "welm://localhost/index.html", "window.setSize", false},
      {"second", "welm://localhost/index.html", "app.getVersion", false},
      {"main", "https://example.com/index.html", "app.getVersion", false},
      {"main", "welm://localhost.evil/index.html", "app.getVersion", false},
      {"main", "welm://localhostx/", "app.getVersion", false},
      {"main", "file:///index.html", "app.getVersion", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(admit_shell_operation(c.window, c.page, c.operation), c.admitted)
        << c.window << " " << c.page << " " << c.operation;
  }
}

TEST(Access, TheWindowShowsOnlyTheStartPage) {
  for (const char* uri : {"welm://localhost/index.html", "welm://localhost/index.html#leads"}) {
    EXPECT_TRUE(is_start_page(uri, "/index.html")) << uri;
  }
  // Near misses of the path fail: a query, extra characters, a doubled slash, no path, another
  // host or scheme, and the empty text, while a fragment after the page still passes.
  for (const char* uri : {"welm://localhost/", "welm://localhost", "welm://localhost/style.css",
                          "welm://localhost/nothing.html", "welm://localhost/index.html?x=1",
                          "welm://localhost/index.htmlx", "welm://localhost//index.html",
                          "welm://localhost.evil/index.html", "https://example.de/index.html", ""}) {
    EXPECT_FALSE(is_start_page(uri, "/index.html")) << uri;
  }
}

TEST(EmbeddedAssets, ThePageAndItsFilesUnpackWithTheirTypes) {
  const auto page = unpack_asset("/index.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("<title>Welm</title>"), std::string::npos);
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
  EXPECT_EQ(content_type_for("/style.css"), "text/css");
  EXPECT_EQ(content_type_for("/app.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/fonts/excon-500.woff2"), "font/woff2");
  // Every listed script and style file must unpack, not just the page.
  for (const char* key : {"/style.css", "/app.js", "/first_calls.js", "/flow.js", "/prompt.js", "/visible_rows.js",
                          "/document_text.js", "/deliberate_choice.js"}) EXPECT_TRUE(unpack_asset(key)) << key;
  // No fall-back page: anything else is unknown.
  for (const char* key : {"/", "/index", "/missing.html", "/../index.html", "/fonts/OFL.txt"}) {
    // Keys are matched exactly, so a bare "/", a name without extension, a path climbing with
    // "..", and an unlisted file under fonts all come back empty.
    EXPECT_FALSE(unpack_asset(key)) << key;
  }
}

}  // namespace
}  // namespace welm
