#pragma once
// The window `main` with its web view: the embedded page, the bridge to the
// commands and shell operations, and a view that never leaves the own origin.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "lib/app_state.h"
#include "platform/gtk_desktop.h"
#include "shell/app_context.h"
#include "shell/page_inbox.h"
#include "shell/page_view.h"

namespace welm {

class WebWindow {
 public:
  WebWindow(const AppContext& context, bool automation);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;
  // Commands are served from here on; set once, before the main loop runs.
  void serve_app_state(std::shared_ptr<const AppState> state);
  void load_start_page();

  WebKitWebView* view() const { return view_; }
  GtkWidget* window() const { return window_; }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  const AppContext& context_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::shared_ptr<PageView> page_;  // the view as the page protocol reaches it
  GtkDesktop desktop_;
  PageInbox inbox_;
};

}  // namespace welm
