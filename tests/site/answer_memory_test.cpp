// The heap an analysis holds from its page's fetch to its answer's reply
// text, put into its envelope as the window does: for a page that is one
// huge piece the answer keeps (an image address, a logo, a link),
// at most half again what a page of text of that size holds.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "lib/call.h"
#include "shell/page_answers.h"
#include "site/heap_peak.h"
#include "site/page_server.h"
#include "site/page_shapes.h"
#include "site/site_analysis_command.h"

namespace welm::site {
namespace {

// The window's side: the answer becomes the reply's text in its envelope,
// on the thread that answers as the window's responder does, where it
// stands beside whatever the command still holds.
class ReplyText : public Responder {
 public:
  void answer(bool ok, std::string json) override { reply = answer_envelope(ok, std::move(json)); }
  void emit(std::string, std::string) override {}
  std::string reply;
};

size_t heap_of_answer(const std::string& body) {
  static const auto client = HttpClient::build(site_client_settings()).value();
  test::PageServer server(body);
  auto state = std::make_shared<AppState>();
  state->site_client = client;
  const auto analyze = [&] {
    auto replies = std::make_shared<ReplyText>();
    command_analyze_site(Call("analyze_site", {{"url", server.url()}}, replies, state));
    return replies;
  };
  analyze();  // the patterns compiled and their caches warm
  std::shared_ptr<ReplyText> replies;
  const size_t held = test::heap_peak_of([&] { replies = analyze(); });
  EXPECT_TRUE(replies->reply.starts_with("{\"ok\":{\"url\":")) << replies->reply.substr(0, 200);
  return held;
}

// Once a page of one img tag of 2.5 MiB held more than twice what a page of
// text did by the time its answer was a reply: the record's tree stood
// beside its text, which grew by doubling, and the reply was a copy of that
// text, copied again to close its envelope.
TEST(AnswerMemory, AKeptPieceCostsAtMostHalfAgainATextPage) {
  constexpr size_t page_bytes = 2560u << 10;
  // A huge title stands in the page text as well: its peak lies in the
  // reading, which PageMemory measures.
  const std::set<std::string> kept = {"img_src",          "img_src_query",    "img_data_src", "img_logo",
                                      "meta_og_image",    "meta_description", "meta_theme_color",
                                      "google_fonts",     "social_link",      "phone_link",   "mail_link"};
  const auto shapes = test::page_shapes();
  const size_t text = heap_of_answer(shapes.front().page(page_bytes));
  EXPECT_GT(text, 2 * page_bytes) << "the page and its text at least";
  for (const auto& shape : shapes) {
    if (!kept.contains(shape.name)) continue;
    const size_t held = heap_of_answer(shape.page(page_bytes));
    EXPECT_LE(held, text * 3 / 2) << shape.name << ": " << held << " bytes against " << text << " for text";
  }
}

}  // namespace
}  // namespace welm::site
