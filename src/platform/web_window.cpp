#include "platform/web_window.h"

#include <filesystem>
#include <string>

#include "lib/data_file_writer.h"
#include "platform/asset_scheme.h"
#include "platform/gtk_page_view.h"
#include "platform/link_opener.h"
#include "platform/page_printing.h"
#include "platform/restart.h"
#include "shell/access.h"
#include "shell/bridge_script.h"
#include "shell/opener_scope.h"

namespace welm {

namespace {

void add_top_frame_script(WebKitUserContentManager* manager, std::string_view source) {
  const gchar* own_pages[] = {"welm://localhost/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(std::string(source).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// The installed icon from the desktop's theme, else the one rendered beside a
// built executable; without either the window simply has no icon of its own.
void set_window_icon(GtkWindow* window, const std::string& icon_name, const std::string& executable) {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon_name.c_str())) {
    gtk_window_set_icon_name(window, icon_name.c_str());
    return;
  }
  const std::string beside = std::filesystem::path(executable).parent_path() / "icons" / "128x128.png";
  if (!gtk_window_set_icon_from_file(window, beside.c_str(), nullptr)) gtk_window_set_icon(window, nullptr);
}

// Reading the icon theme takes long enough to hold up the window's first frame:
// the icon is set once the window has drawn itself, when the main loop is idle.
void set_icon_after_first_frame(GtkWindow* window, const std::string& icon_name, const std::string& executable) {
  struct Icon {
    GtkWindow* window;
    std::string name;
    std::string executable;
    gulong drawn = 0;
  };
  auto* icon = new Icon{window, icon_name, executable};
  icon->drawn = g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer icon_ptr) -> gboolean {
    auto* pending = static_cast<Icon*>(icon_ptr);
    g_signal_handler_disconnect(pending->window, pending->drawn);
    g_idle_add_full(
        G_PRIORITY_LOW,
        +[](gpointer ready_ptr) -> gboolean {
          const auto* ready = static_cast<const Icon*>(ready_ptr);
          set_window_icon(ready->window, ready->name, ready->executable);
          return G_SOURCE_REMOVE;
        },
        pending, [](gpointer done) { delete static_cast<Icon*>(done); });
    return FALSE;
  }), icon);
}

}  // namespace

WebWindow::WebWindow(const AppContext& context, bool automation)
    : context_(context), inbox_(context, desktop_, data_file_writer()) {
  // Ephemeral: the page keeps nothing of its own (the user's data live in the
  // data file), and no browser files appear beside it.
  WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
  register_asset_scheme(web_context, context.content_security_policy);
  if (automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(&WebWindow::on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  add_top_frame_script(content, bridge_script());
  add_top_frame_script(content, link_click_script());
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "welm", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::welm", G_CALLBACK(&WebWindow::on_message), this);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       content, "settings", settings, "is-controlled-by-automation",
                                       automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(web_context);
  page_ = std::make_shared<GtkPageView>(view_);

  GdkRGBA background{};
  gdk_rgba_parse(&background, context.window.background.c_str());
  webkit_web_view_set_background_color(view_, &background);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
  // Parts of messages the old page left open are dropped when a page starts loading.
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_STARTED) static_cast<WebWindow*>(self)->inbox_.page_started();
                   }),
                   this);
  // No second window, ever: the page's window.open() and target links get none.
  g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), context.window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), context.window.width, context.window.height);
  GdkGeometry limits{};
  limits.min_width = context.window.min_width;
  limits.min_height = context.window.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  set_icon_after_first_frame(GTK_WINDOW(window_), context.identifier, recorded_executable());
  // The same colour behind the view, so nothing lighter flashes before the page paints.
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string window_css = "window { background-color: " + context.window.background + "; }";
  gtk_css_provider_load_from_data(css, window_css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  // The page or a driver closing the view ends the program like closing the window.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer window) {
                     gtk_widget_destroy(GTK_WIDGET(window));
                   }),
                   window_);

  handle_page_printing(view_, GTK_WINDOW(window_), print_file_from_environment());
  gtk_widget_show_all(window_);
}

WebWindow::~WebWindow() = default;

void WebWindow::serve_app_state(std::shared_ptr<const AppState> state) { inbox_.serve_app_state(std::move(state)); }

void WebWindow::load_start_page() {
  webkit_web_view_load_uri(view_, (std::string(own_origin) + context_.window.start_page).c_str());
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply_ptr,
                               gpointer self_ptr) {
  auto* self = static_cast<WebWindow*>(self_ptr);
  auto reply = std::make_shared<PageReply>(self->page_, reply_returner(reply_ptr, message));
  // No value of the engine's outlives this handler: a later answer takes the later road.
  struct EndHandling {
    std::shared_ptr<PageReply> reply;
    ~EndHandling() { reply->end_handling(); }
  } end_handling{reply};

  // The inbox refuses it unless the calling view shows a page of the own origin.
  const gchar* page = webkit_web_view_get_uri(self->view_);
  self->inbox_.receive(page ? page : "", read_posted_message(posted_value_of(message)), reply);
  return TRUE;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self_ptr) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* self = static_cast<WebWindow*>(self_ptr);
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = webkit_uri_request_get_uri(request);
  // The window shows the page itself and nothing else: another path of the
  // own origin (a style sheet, a missing file) would leave the user there.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_start_page(uri, self->context_.window.start_page)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The view never leaves its page: links the user follows go to the
  // system's handler, anything else (a dropped file, a script) goes nowhere.
  // No call waits for the answer: a link the system cannot open is dropped.
  if (webkit_navigation_action_is_user_gesture(action) && in_opener_scope(uri)) (void)open_uri(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void WebWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
  auto* self = static_cast<WebWindow*>(self_ptr);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Welm");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) {
                     return static_cast<WebKitWebView*>(view);
                   }),
                   self->view_);
}

}  // namespace welm
