#include "platform/page_channel.h"

#include <cstdint>

#include "platform/main_queue.h"
#include "platform/string_variant.h"
#include "shell/ascii_json.h"

namespace welm {

namespace {

void return_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  JSCValue* value = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// Calls a function of the page's bridge with `arguments` (ended here) as data, never as script text.
void call_page_function(WebKitWebView* view, const char* body, GVariantDict& arguments) {
  // WebKit only reads the arguments and never sinks a floating reference:
  // passed floating, every call's payload would be kept for good.
  GVariant* values = g_variant_ref_sink(g_variant_dict_end(&arguments));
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

void PageReply::send(bool ok, const std::string& json) {
  if (!sent_) send(ok, std::string(json));
}

void PageReply::send(bool ok, std::string&& json) {
  if (sent_) return;
  sent_ = true;
  // In ASCII alone: the engine then takes the text at one byte a character.
  std::string envelope = wrap_ascii_json(ok ? "{\"ok\":" : "{\"err\":", std::move(json), "}");
  if (reply_) return return_reply(reply_, message_context_, envelope);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "number", "d", number_);
  g_variant_dict_insert_value(&arguments, "answer", string_variant(std::move(envelope)));
  call_page_function(view_, "window.__welm_answer(number, answer);", arguments);
}

std::shared_ptr<Responder> PageReply::responder() {
  return std::make_shared<PageResponder>(view_, shared_from_this());
}

void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json) {
  std::string payload;
  append_ascii_json(payload, payload_json);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "name", "s", event.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", payload.c_str());
  call_page_function(view, "window.__welm_deliver(name, payload);", arguments);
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
  post_to_main([reply = reply_, ok, json = std::move(json)]() mutable { reply->send(ok, std::move(json)); });
}

void PageResponder::emit(std::string event, std::string payload_json) {
  g_object_ref(view_);
  post_to_main([view = view_, event = std::move(event), payload = std::move(payload_json)] {
    deliver_event(view, event, payload);
    g_object_unref(view);
  });
}

}  // namespace welm
