#pragma once
// The toolkit's part of the page protocol (shell/page_answers.h,
// shell/posted_message.h) for a WebKitGTK view: a posted script value in its
// neutral form, a message's reply text, and calls of the page's functions.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_answers.h"
#include "shell/page_view.h"
#include "shell/posted_message.h"

namespace welm {

class GtkPageView : public PageView {
 public:
  explicit GtkPageView(WebKitWebView* view);
  // Let go on the main loop.
  ~GtkPageView() override;
  GtkPageView(const GtkPageView&) = delete;
  GtkPageView& operator=(const GtkPageView&) = delete;

  void call_function(std::string_view name, std::vector<PageArgument> arguments) override;
  void post_to_main(std::function<void()> work) override;

 private:
  WebKitWebView* view_;  // referenced
};

// The value the page posted: a text, a list's first four items, or nothing of either.
PostedValue posted_value_of(JSCValue* message);

// Returns a reply text to `message` as a script value of the message's own
// engine context. A reply value lives in the engine's shared script context of
// the moment, which the engine retires after a few idle seconds and replaces;
// kept past the message handler, a context is read by its successor and, when
// its last reference goes, takes a whole script engine down with it outside
// the engine's control. So this returner is dropped when the handler returns.
PageReply::ReturnReply reply_returner(WebKitScriptMessageReply* reply, JSCValue* message);

}  // namespace welm
