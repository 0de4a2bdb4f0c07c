#include "platform/page_channel.h"

#include "platform/main_queue.h"

namespace welm {

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

PageReply::~PageReply() {
  if (!sent_) webkit_script_message_reply_return_error_message(reply_, "no answer");
  webkit_script_message_reply_unref(reply_);
  g_object_unref(context_);
}

void PageReply::send(bool ok, const std::string& json) {
  if (sent_) return;
  sent_ = true;
  const std::string envelope = std::string(ok ? "{\"ok\":" : "{\"err\":") + json + "}";
  JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
  webkit_script_message_reply_return_value(reply_, value);
  g_object_unref(value);
}

void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload_json) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "name", "s", event.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", payload_json.c_str());
  // WebKit only reads the arguments and never sinks a floating reference:
  // passed floating, every event's payload would be kept for good.
  GVariant* values = g_variant_ref_sink(g_variant_dict_end(&arguments));
  webkit_web_view_call_async_javascript_function(view, "window.__welm_deliver(name, payload);", -1, values, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
  g_variant_unref(values);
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
  post_to_main([reply = reply_, ok, json = std::move(json)] { reply->send(ok, json); });
}

void PageResponder::emit(std::string event, std::string payload_json) {
  g_object_ref(view_);
  post_to_main([view = view_, event = std::move(event), payload = std::move(payload_json)] {
    deliver_event(view, event, payload);
    g_object_unref(view);
  });
}

}  // namespace welm
