#include "shell/bridge_script.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "shell/embedded_assets.h"

namespace welm {

namespace {

// The page file `key` is one function expression; the script calls it with `arguments`.
std::string call_of_page_file(const char* key, const std::string& arguments) {
  auto text = unpack_asset(key);
  if (!text) throw std::logic_error(std::string("missing page file ") + key);
  return "(" + *text + ")(" + arguments + ");\n";
}

}  // namespace

std::string bridge_script() {
  return call_of_page_file("/bridge.js", "window, " + nlohmann::json(writer_command_names()).dump());
}

std::string link_click_script() { return call_of_page_file("/link_clicks.js", "window"); }

}  // namespace welm
