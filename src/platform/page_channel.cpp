#include "platform/page_channel.h"

#include <cstdint>

#include "platform/main_queue.h"
#include "platform/page_function_arguments.h"
#include "shell/ascii_json.h"

namespace welm {

namespace {

void return_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  JSCValue* value = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// Calls a function of the page's bridge with the arguments `text_name`: `text`
// and `others` (ended here) as data, never as script text.
void call_page_function(WebKitWebView* view, const char* body, std::string_view text_name, std::string text,
                        GVariantDict& others) {
  // WebKit only reads the arguments and never sinks a floating reference:
  // passed floating, every call's payload would be kept for good.
  GVariant* values = g_variant_ref_sink(arguments_around(text_name, std::move(text), others));
  webkit_web_view_call_async_javascript_function(view, body, -1, values, nullptr, nullptr, nullptr, nullptr, nullptr);
  g_variant_unref(values);
}

}  // namespace

PageReply::PageReply(WebKitWebView* view, WebKitScriptMessageReply* reply, JSCValue* message)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      reply_(webkit_script_message_reply_ref(reply)),
      message_context_(jsc_value_get_context(message)) {}

PageReply::~PageReply() {
  if (!sent_) send(false, "\"no answer\"");
  if (reply_) webkit_script_message_reply_unref(reply_);
  g_object_unref(view_);
}

void PageReply::end_handling() {
  if (!reply_) return;
  if (!sent_) {
    // Main loop only, so a plain counter; a double stays exact far beyond any session's messages.
    static double last_number = 0;
    number_ = ++last_number;
    return_reply(reply_, message_context_, "{\"later\":" + std::to_string(static_cast<uint64_t>(number_)) + "}");
  }
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
  message_context_ = nullptr;
}

std::string answer_envelope(bool ok, std::string_view json) {
  return ascii_json_text(ok ? "{\"ok\":" : "{\"err\":", json, "}", argument_framing_room);
}

void PageReply::send(bool ok, const std::string& json) {
  if (sent_) return;
  send_envelope(answer_envelope(ok, json));
}

void PageReply::send_envelope(std::string envelope) {
  if (sent_) return;
  sent_ = true;
  if (reply_) return return_reply(reply_, message_context_, envelope);
  GVariantDict others;
  g_variant_dict_init(&others, nullptr);
  g_variant_dict_insert(&others, "number", "d", number_);
  call_page_function(view_, "window.__welm_answer(number, answer);", "answer", std::move(envelope), others);
}

std::shared_ptr<Responder> PageReply::responder() {
  return std::make_shared<PageResponder>(view_, shared_from_this());
}

void deliver_event(WebKitWebView* view, const std::string& event, std::string ascii_payload) {
  GVariantDict others;
  g_variant_dict_init(&others, nullptr);
  g_variant_dict_insert(&others, "name", "s", event.c_str());
  call_page_function(view, "window.__welm_deliver(name, payload);", "payload", std::move(ascii_payload), others);
}

PageResponder::PageResponder(WebKitWebView* view, std::shared_ptr<PageReply> reply)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), reply_(std::move(reply)) {}

PageResponder::~PageResponder() {
  // The last answer may be dropped on a worker thread; GTK objects are let go on the main loop.
  post_to_main([view = view_, reply = std::move(reply_)]() mutable {
    reply.reset();
    g_object_unref(view);
  });
}

void PageResponder::answer(bool ok, std::string json) {
  std::string envelope = answer_envelope(ok, json);
  json = std::string();  // gone before the envelope waits for the main loop
  post_to_main([reply = reply_, envelope = std::move(envelope)]() mutable {
    reply->send_envelope(std::move(envelope));
  });
}

void PageResponder::emit(std::string event, std::string payload_json) {
  std::string payload = ascii_json_text("", payload_json, "", argument_framing_room);
  payload_json = std::string();
  g_object_ref(view_);
  post_to_main([view = view_, event = std::move(event), payload = std::move(payload)]() mutable {
    deliver_event(view, event, std::move(payload));
    g_object_unref(view);
  });
}

}  // namespace welm
