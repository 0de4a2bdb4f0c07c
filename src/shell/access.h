#pragma once
// Who may call what: the program's commands pass from every page of the
// application; a shell operation only from window `main`, a page of the own
// origin, and when the page is granted it. The link opener has its own scope
// (opener_scope.h).
#include <string_view>

namespace welm {

inline constexpr std::string_view own_scheme = "welm";
inline constexpr std::string_view own_origin = "welm://localhost";
inline constexpr std::string_view main_window_label = "main";

// True for addresses below the application's own origin.
bool is_own_origin(std::string_view uri);

// True for the start page itself (`start_page` is its path, "/index.html"),
// also with a fragment; the only page the window may show.
bool is_start_page(std::string_view uri, std::string_view start_page);

// The whole decision for one shell operation: granted are the operations of
// the shell's table (shell_operations.cpp), to window `main` on its own pages.
bool admit_shell_operation(std::string_view window_label, std::string_view page_uri, std::string_view operation);

}  // namespace welm
