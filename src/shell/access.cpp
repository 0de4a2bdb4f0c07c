#include "shell/access.h"

#include "shell/shell_operations.h"

namespace welm {

bool is_own_origin(std::string_view uri) {
  const std::string_view prefix = "welm://localhost/";
  return uri.substr(0, prefix.size()) == prefix || uri == own_origin;
}

bool is_start_page(std::string_view uri, std::string_view start_page) {
  // A jump to an anchor stays on the page; a query would load it anew.
  uri = uri.substr(0, uri.find('#'));
  return uri.size() == own_origin.size() + start_page.size() && uri.starts_with(own_origin) &&
         uri.substr(own_origin.size()) == start_page;
}

bool admit_shell_operation(std::string_view window_label, std::string_view page_uri, std::string_view operation) {
  return window_label == main_window_label && is_own_origin(page_uri) && is_shell_operation(operation);
}

}  // namespace welm
