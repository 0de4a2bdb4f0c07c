/*
 * Dispatches the page's shell operations by name and answers each through its PageReply. Simple
 * operations answer at once. Update checks and installs run through spawn_task and hand their
 * answers and progress events back with post_to_main, because replies go to the page only from the
 * main loop. The Updates record shared with those tasks holds the last offered update under a
 * mutex, and an install uses only that offer.
 */
#include "platform/shell_operations.h"

#include <cstdlib>

#include <mutex>
#include <vector>
#include <optional>

#include "lib/data_file_writer.h"
#include "lib/run_time.h"
#include "platform/link_opener.h"
#include "platform/main_queue.h"
#include "platform/restart.h"
#include "shell/updater.h"

namespace welm {

using nlohmann::json;

namespace {

// Success answers null; failure answers the error text as a JSON string.
void answer(const std::shared_ptr<PageReply>& reply, const Result<bool, std::string>& outcome) {
  if (outcome) {
    reply->send(true, "null");
  } else {
    reply->send(false, json(outcome.error()).dump());
  }
}

// Answers on the main loop: replies go back to the page only from there.
void reply_later(std::shared_ptr<PageReply> reply, bool ok, std::string json_text) {
  post_to_main([reply = std::move(reply), ok, json_text = std::move(json_text)] { reply->send(ok, json_text); });
}

// Reveals the paths one after another and answers once, with the first failure.
void reveal_all(std::vector<std::string> items, size_t next, std::shared_ptr<PageReply> reply) {
  // Every path was shown without a failure, so one success answer goes out.
  if (next == items.size()) return reply->send(true, "null");
  // Copied out because `items` moves into the callback below.
  const std::string item = items[next];
  // Each reveal's callback starts the next one, so the paths are shown in order; the first failure
  // answers and ends the chain, and the later paths are never shown.
  reveal_item_in_dir(item, [items = std::move(items), next, reply](Result<bool, std::string> shown) mutable {
    if (!shown) return answer(reply, shown);
    reveal_all(std::move(items), next + 1, std::move(reply));
  });
}

}  // namespace

// The offer the page last saw; `downloadAndInstall` installs exactly that one.
struct ShellOperations::Updates {
  std::mutex mutex;
  std::optional<UpdateOffer> offer;
  std::shared_ptr<const HttpClient> download_client;
};

ShellOperations::ShellOperations(const AppContext& context, WebKitWebView* view)
    : context_(context), view_(view), updates_(std::make_unique<Updates>()) {}
ShellOperations::~ShellOperations() = default;

void ShellOperations::run(const std::string& operation, const json& message, std::shared_ptr<PageReply> reply) {
  if (operation == "app.getVersion") {
    reply->send(true, json(context_.version).dump());
  } else if (operation == "opener.openUrl") {
    const auto url = message.find("url");
    // A missing or non-string url is answered with an error, and nothing is opened.
    if (url == message.end() || !url->is_string()) return reply->send(false, json("url fehlt").dump());
    answer(reply, open_url(url->get<std::string>()));
  } else if (operation == "opener.revealItemInDir") {
    const auto paths = message.find("paths");
    // An empty list is refused in the same way as a missing one.
    if (paths == message.end() || !paths->is_array() || paths->empty()) {
      return reply->send(false, json("Pfad fehlt").dump());
    }
    // The page sends one path as a list of one; each is shown in turn.
    std::vector<std::string> items;
    for (const auto& path : *paths) {
      // Any non-string entry refuses the whole list before any path is shown.
      if (!path.is_string()) return reply->send(false, json("Pfad fehlt").dump());
      items.push_back(path.get<std::string>());
    }
    reveal_all(std::move(items), 0, std::move(reply));
  } else if (operation == "process.relaunch") {
    // The new copy loads what the page saved before.
    data_file_writer().finish();
    auto started = spawn_replacement();
    answer(reply, started);
    // _Exit ends the process at once, without destructors or atexit handlers; posting it lets work
    // already queued on the main loop run first.
    if (started) post_to_main([] { std::_Exit(0); });
  } else if (operation == "updater.check") {
    check_update(std::move(reply));
  } else if (operation == "updater.downloadAndInstall") {
    const auto channel = message.find("channel");
    if (channel == message.end() || !channel->is_string()) return reply->send(false, json("Kanal fehlt").dump());
    download_and_install_update(channel->get<std::string>(), std::move(reply));
  } else {
    // Any other name is refused, with the name in the error text.
    reply->send(false, json(operation + " not allowed").dump());
  }
}

void ShellOperations::check_update(std::shared_ptr<PageReply> reply) {
  // Without state_ there is no release origin to ask.
  if (!state_) return reply->send(false, json("Update-Server nicht erreichbar").dump());
  const std::string feed = state_->origins.release + std::string(kReleaseFeedPath);
  // The task reaches the Updates record through a raw pointer, which is valid only while this
  // object lives.
  spawn_task([state = state_, updates = updates_.get(), feed, version = context_.version, reply]() mutable {
    auto checked = check_for_update(*state->api_client, feed, version, std::string(update_platform_key()));
    if (!checked) return reply_later(std::move(reply), false, json(checked.error()).dump());
    std::lock_guard lock(updates->mutex);
    // Both a found offer and "no update" replace the stored offer, so a check that finds nothing
    // leaves nothing to install.
    updates->offer = *checked;
    if (!*checked) return reply_later(std::move(reply), true, "null");
    json answer = (*checked)->to_json();
    answer["currentVersion"] = version;
    reply_later(std::move(reply), true, answer.dump());
  });
}

void ShellOperations::download_and_install_update(const std::string& channel, std::shared_ptr<PageReply> reply) {
  std::optional<UpdateOffer> offer;
  {
    std::lock_guard lock(updates_->mutex);
    offer = updates_->offer;
    // The download client is built on the first install that has an offer, and then kept; a failed
    // build leaves it unset, and the next install tries again.
    if (offer && !updates_->download_client) {
      auto client = HttpClient::build(update_client_settings());
      if (client) updates_->download_client = *client;
    }
  }
  // Without a checked offer or a download client, the install is refused.
  if (!offer || !updates_->download_client) return reply->send(false, json("Kein Update verfügbar").dump());
  // This extra reference keeps the view alive for progress events; it is released on the main loop
  // after the task has answered.
  g_object_ref(view_);
  spawn_task([view = view_, client = updates_->download_client, offer = *offer, version = context_.version, channel,
              reply]() mutable {
    auto installed = download_and_install(*client, offer, compiled_update_public_key(), version,
                                          recorded_executable(), [&](const ProgressEvent& event) {
      // Each progress event is delivered on the main loop, under the channel name the page gave.
      post_to_main([view, channel, payload = event.to_json().dump()] {
        deliver_event(view, channel, payload);
      });
    });
    reply_later(std::move(reply), installed.ok(), installed ? "null" : json(installed.error()).dump());
    post_to_main([view] { g_object_unref(view); });
  });
}

}  // namespace welm
