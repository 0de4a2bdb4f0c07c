/*
 * Routes the view's print requests. With no PDF path, the engine's print dialog opens over the
 * parent window; otherwise the page prints without a dialog to a PDF through GTK's file printer.
 * Every print uses A4 paper with the PrintMargins values. The Printing record is tied to the
 * view's lifetime through object data and is the user data of both signal handlers, so it lives as
 * long as the view's requests can arrive. For PDF output, a user script also redirects
 * window.print() on the app's own pages to a script message handler that prints the same way.
 */
#include "platform/page_printing.h"

#include <cstdlib>
#include <filesystem>

namespace welm {

namespace {

struct Printing {
  WebKitWebView* view = nullptr;
  GtkWindow* parent = nullptr;
  std::string pdf_file;
};

// Builds a new page setup with A4 paper and the PrintMargins values in millimetres; the caller
// owns the returned reference.
GtkPageSetup* letter_page_setup() {
  const PrintMargins margins;
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_paper_size_free(a4);
  gtk_page_setup_set_top_margin(setup, margins.top, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, margins.bottom, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, margins.left, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, margins.right, GTK_UNIT_MM);
  return setup;
}

void use_letter_page(WebKitPrintOperation* operation) {
  GtkPageSetup* setup = letter_page_setup();
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
}

// The temporary name the print is written under; the "finished" handler renames it to the final
// path.
std::string partial_name(const std::string& path) { return path + ".part"; }

// GTK's own file printer, under the name it carries in the user's language.
// The file appears whole once the print has finished, never half written.
void print_into_file(WebKitPrintOperation* operation, const std::string* path) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  // The printer is chosen by its displayed name, which GTK translates, so the name is looked up in
  // GTK's own translation domain to match it.
  gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gchar* uri = g_filename_to_uri(partial_name(*path).c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  // The path pointer is the Printing's own string, which lives as long as the view. Rename errors
  // go into `ignored`, so a failed rename leaves the ".part" file where it is.
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer path_ptr) {
                     const auto* target = static_cast<const std::string*>(path_ptr);
                     std::error_code ignored;
                     std::filesystem::rename(partial_name(*target), *target, ignored);
                   }),
                   const_cast<std::string*>(path));
  webkit_print_operation_print(operation);
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer printing_ptr) {
  const auto* printing = static_cast<const Printing*>(printing_ptr);
  use_letter_page(operation);
  if (printing->pdf_file.empty()) {
    webkit_print_operation_run_dialog(operation, printing->parent);
  } else {
    print_into_file(operation, &printing->pdf_file);
  }
  // Returning TRUE stops the engine's default handling, so no second dialog opens.
  return TRUE;
}

// A view that a driver controls never hears of window.print() (the engine
// keeps dialogs away from it), so for tests the page's call is carried here
// and printed the same way.
constexpr const char* print_channel = "welmPrint";

void carry_window_print(Printing* printing) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(printing->view);
  // Registration fails when the channel already has a handler; nothing is then connected or
  // injected.
  if (!webkit_user_content_manager_register_script_message_handler(content, print_channel)) return;
  g_signal_connect(content, "script-message-received::welmPrint",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer printing_ptr) {
                     const auto* job = static_cast<const Printing*>(printing_ptr);
                     WebKitPrintOperation* operation = webkit_print_operation_new(job->view);
                     use_letter_page(operation);
                     print_into_file(operation, &job->pdf_file);
                     g_object_unref(operation);
                   }),
                   printing);
  const gchar* own_pages[] = {"welm://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      "window.print = () => window.webkit.messageHandlers.welmPrint.postMessage(null);",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

void handle_page_printing(WebKitWebView* view, GtkWindow* parent, std::string pdf_file) {
  auto* printing = new Printing{view, parent, std::move(pdf_file)};
  g_object_set_data_full(G_OBJECT(view), "welm-printing", printing,
                         [](gpointer data) { delete static_cast<Printing*>(data); });
  g_signal_connect(view, "print", G_CALLBACK(&on_print), printing);
  // Without a PDF path, window.print() keeps the engine's own route through the "print" signal.
  if (!printing->pdf_file.empty()) carry_window_print(printing);
}

std::string print_file_from_environment() {
  const char* path = std::getenv("WELM_PRINT_TO_PDF");
  // An unset or relative path gives an empty result, which selects the dialog.
  if (!path || !std::filesystem::path(path).is_absolute()) return {};
  return path;
}

}  // namespace welm
