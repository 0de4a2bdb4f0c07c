#pragma once
// Printing the page: window.print() opens the system print dialog for the
// page's print area, on A4 with the letter's margins (25 mm top and bottom,
// 20 mm at the sides). The web view applies no CSS page margins of its own;
// the page setup is what sets them.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace welm {

// The margins of a printed letter, in millimetres.
struct PrintMargins {
  double top = 25;
  double bottom = 25;
  double left = 20;
  double right = 20;
};

// Takes over the view's print requests for as long as the view lives.
// `pdf_file` empty: the system print dialog, parented to `parent`.
// `pdf_file` set (tests only, see `print_file_from_environment`): the pages
// go without a dialog into that PDF file, written under a temporary name and
// moved into place once the print has finished.
void handle_page_printing(WebKitWebView* view, GtkWindow* parent, std::string pdf_file);

// The absolute path in WELM_PRINT_TO_PDF, else empty. Read once at start-up;
// only tests set it.
std::string print_file_from_environment();

}  // namespace welm
