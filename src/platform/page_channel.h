#pragma once
// Delivers answers and events to the page on the main loop, in posting order.
#include <webkit2/webkit2.h>

#include <string>

#include "lib/call.h"

namespace welm {

// Sends `{"ok": json}` / `{"err": json}` as the reply of one bridge message.
class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~PageReply();
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  void send(bool ok, const std::string& json);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool sent_ = false;
};

// Calls the bridge's event function with the event's name and JSON text as
// arguments: the payload travels as data, never as script text.
void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json);

// The responder of commands called from the page of `view`.
class PageResponder : public Responder {
 public:
  PageResponder(WebKitWebView* view, std::shared_ptr<PageReply> reply);
  ~PageResponder() override;
  void answer(bool ok, std::string json) override;
  void emit(std::string event, std::string payload_json) override;

 private:
  WebKitWebView* view_;  // referenced; released on the main loop
  std::shared_ptr<PageReply> reply_;
};

}  // namespace welm
