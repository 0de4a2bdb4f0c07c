#pragma once
// Delivers answers and events to the page on the main loop, in posting order.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "lib/call.h"
#include "shell/message_reply.h"

namespace welm {

// The answer `{"ok": json}` / `{"err": json}` to one bridge message.
//
// A reply value lives in the engine's shared script context of the moment,
// which the engine retires after a few idle seconds and replaces. Kept past
// the message handler, a context is read by its successor and, when its last
// reference goes, takes a whole script engine down with it outside the
// engine's control. So only an answer given while the message is handled
// travels as the message's own reply; one given later is delivered to the
// page like an event, under a number that the reply names (`{"later": n}`).
// Everything here runs on the main loop.
class PageReply : public MessageReply, public std::enable_shared_from_this<PageReply> {
 public:
  PageReply(WebKitWebView* view, WebKitScriptMessageReply* reply, JSCValue* message);
  ~PageReply() override;
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  void send(bool ok, const std::string& json) override;
  // The same for an answer given up: its buffer becomes the reply's.
  void send(bool ok, std::string&& json);
  std::shared_ptr<Responder> responder() override;
  // Called as the message handler returns: from here on the answer goes the later road.
  void end_handling();

 private:
  WebKitWebView* view_;               // referenced
  WebKitScriptMessageReply* reply_;   // until the handler returns
  JSCContext* message_context_;       // borrowed, until the handler returns
  double number_ = 0;                 // the later answer's number, once there is one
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
