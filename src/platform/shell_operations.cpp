#include "platform/shell_operations.h"

#include <cstdlib>

#include "platform/link_opener.h"
#include "platform/main_queue.h"
#include "platform/restart.h"

namespace welm {

using nlohmann::json;

namespace {

void answer(const std::shared_ptr<PageReply>& reply, const Result<bool, std::string>& outcome) {
  if (outcome) {
    reply->send(true, "null");
  } else {
    reply->send(false, json(outcome.error()).dump());
  }
}

}  // namespace

struct ShellOperations::Updates {};

ShellOperations::ShellOperations(const AppContext& context, WebKitWebView* view)
    : context_(context), view_(view), updates_(std::make_unique<Updates>()) {}
ShellOperations::~ShellOperations() = default;

void ShellOperations::run(const std::string& operation, const json& message, std::shared_ptr<PageReply> reply) {
  if (operation == "app.getVersion") {
    reply->send(true, json(context_.version).dump());
  } else if (operation == "opener.openUrl") {
    const auto url = message.find("url");
    if (url == message.end() || !url->is_string()) return reply->send(false, json("url fehlt").dump());
    answer(reply, open_url(url->get<std::string>()));
  } else if (operation == "opener.revealItemInDir") {
    const auto paths = message.find("paths");
    if (paths == message.end() || !paths->is_array() || paths->empty()) {
      return reply->send(false, json("Pfad fehlt").dump());
    }
    for (const auto& path : *paths) {
      if (!path.is_string()) return reply->send(false, json("Pfad fehlt").dump());
      auto shown = reveal_item_in_dir(path.get<std::string>());
      if (!shown) return answer(reply, shown);
    }
    reply->send(true, "null");
  } else if (operation == "process.relaunch") {
    auto started = spawn_replacement();
    answer(reply, started);
    if (started) post_to_main([] { std::_Exit(0); });
  } else {
    reply->send(false, json("Updater nicht verfügbar").dump());
  }
}

}  // namespace welm
