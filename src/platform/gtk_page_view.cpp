#include "platform/gtk_page_view.h"

#include <memory>

#include "platform/main_queue.h"
#include "platform/page_function_arguments.h"

namespace welm {

// The protocol leaves behind each text the room its arguments are framed in.
static_assert(argument_framing_room <= page_text_room);

namespace {

std::string text_of(JSCValue* string) {
  gchar* raw = jsc_value_to_string(string);
  std::string text = raw ? raw : "";
  g_free(raw);
  return text;
}

PlainValue plain_value_of(JSCValue* value) {
  if (jsc_value_is_number(value)) return jsc_value_to_double(value);
  if (jsc_value_is_boolean(value)) return jsc_value_to_boolean(value) != FALSE;
  if (jsc_value_is_string(value)) return text_of(value);
  return std::monostate();
}

// The message's reply, held until the handler returns.
class HeldReply {
 public:
  HeldReply(WebKitScriptMessageReply* reply, JSCValue* message)
      : reply_(webkit_script_message_reply_ref(reply)), context_(jsc_value_get_context(message)) {}
  ~HeldReply() { webkit_script_message_reply_unref(reply_); }
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;

  void give(const std::string& text) const {
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;  // referenced
  JSCContext* context_;              // the message's, borrowed while it is handled
};

}  // namespace

GtkPageView::GtkPageView(WebKitWebView* view) : view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {}

GtkPageView::~GtkPageView() { g_object_unref(view_); }

void GtkPageView::call_function(std::string_view name, std::vector<PageArgument> arguments) {
  // The body names the arguments as `page_function_arguments` does: a0, a1, …
  std::string body = "window." + std::string(name) + "(";
  for (size_t i = 0; i < arguments.size(); ++i) body += (i ? ", a" : "a") + std::to_string(i);
  body += ");";
  // WebKit only reads the arguments and never sinks a floating reference:
  // passed floating, every call's payload would be kept for good.
  GVariant* values = g_variant_ref_sink(page_function_arguments(std::move(arguments)));
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, values, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
  g_variant_unref(values);
}

void GtkPageView::post_to_main(std::function<void()> work) { welm::post_to_main(std::move(work)); }

PostedValue posted_value_of(JSCValue* message) {
  if (jsc_value_is_string(message)) return text_of(message);
  if (!jsc_value_is_array(message)) return std::monostate();
  std::array<PlainValue, 4> items;
  for (guint i = 0; i < items.size(); ++i) {
    JSCValue* item = jsc_value_object_get_property_at_index(message, i);
    items[i] = plain_value_of(item);
    g_object_unref(item);
  }
  return items;
}

PageReply::ReturnReply reply_returner(WebKitScriptMessageReply* reply, JSCValue* message) {
  return [held = std::make_shared<HeldReply>(reply, message)](std::string text) { held->give(text); };
}

}  // namespace welm
