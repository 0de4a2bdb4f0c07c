// The yardstick of the window benchmark's load: a bare WebKitGTK window that
// carries a text to its page and nothing else. The page posts a message; the
// native side hands the text back by one of two roads, and the page parses it:
//   call   the native side calls a page function with the text as its string
//          argument (the road of the program's later answers)
//   reply  the text is the message's own reply
// Each road is timed ROUNDS times in the page, from the post until the text is
// parsed, after one round that is not counted. Prints one line of JSON:
// {"call": [ms, …], "reply": [ms, …]}.
//   bare_round_trip ANSWER_FILE [ROUNDS]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string answer;

const char page[] = R"(<!doctype html><html><body><script>
'use strict';
const post = (what) => window.webkit.messageHandlers.bare.postMessage(what);
let arrived = null;
window.takeAnswer = (text) => { arrived(text); };
const once = async (road) => {
  const start = performance.now();
  let text;
  if (road === 'reply') {
    text = await post('reply');
  } else {
    const got = new Promise((resolve) => { arrived = resolve; });
    post('call');
    text = await got;
  }
  const value = JSON.parse(text);
  if (!Object.prototype.hasOwnProperty.call(value, 'ok')) throw new Error('no answer');
  return performance.now() - start;
};
(async () => {
  const rounds = Number(document.documentElement.dataset.rounds);
  const times = { call: [], reply: [] };
  await once('call');
  await once('reply');
  for (let i = 0; i < rounds; i += 1) {
    for (const road of ['call', 'reply']) times[road].push(await once(road));
  }
  post(JSON.stringify(times));
})().catch((error) => post(JSON.stringify({ error: String(error) })));
</script></body></html>)";

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer view) {
  gchar* what = jsc_value_to_string(message);
  const std::string road = what ? what : "";
  g_free(what);
  if (road == "reply") {
    JSCValue* text = jsc_value_new_string(jsc_value_get_context(message), answer.c_str());
    webkit_script_message_reply_return_value(reply, text);
    g_object_unref(text);
    return TRUE;
  }
  if (road == "call") {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "text", "s", answer.c_str());
    GVariant* values = g_variant_ref_sink(g_variant_dict_end(&arguments));
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), "window.takeAnswer(text);", -1, values,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
    g_variant_unref(values);
  } else {
    std::printf("%s\n", road.c_str());
    std::fflush(stdout);
    gtk_main_quit();
  }
  JSCValue* none = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, none);
  g_object_unref(none);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_round_trip ANSWER_FILE [ROUNDS]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  answer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!file || answer.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 880);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message), view);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  std::string html = page;
  html.replace(html.find("<html>"), 6, "<html data-rounds=\"" + std::to_string(rounds) + "\">");
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "bare://page/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
