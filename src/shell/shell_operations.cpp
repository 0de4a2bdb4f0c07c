/*
 * Dispatches the page's shell requests by name through a fixed table to handlers that each read
 * their own fields from the message and answer through a MessageReply, either at once or later
 * from a spawned task. ShellOperations owns one Shared block that holds the context, desktop and
 * writer, plus the served app state. That state stays null until serve_app_state is called, and
 * the update check refuses until then. The update check and the install share an UpdateState
 * behind a mutex: the check records the offer it found, or none, and the install acts only on that
 * recorded offer.
 */
#include "shell/shell_operations.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "lib/run_time.h"
#include "shell/opener_scope.h"
#include "shell/updater.h"

namespace welm {

using nlohmann::json;

// The offer the page last saw; `downloadAndInstall` installs exactly that one.
struct UpdateState {
  std::mutex mutex;
  std::optional<UpdateOffer> offer;
  std::shared_ptr<const HttpClient> download_client;
};

struct ShellOperations::Shared {
  const AppContext& context;
  Desktop& desktop;
  DataFileWriter& writer;
  std::shared_ptr<const AppState> state;
  std::shared_ptr<UpdateState> updates = std::make_shared<UpdateState>();  // tasks keep it alive
};

namespace {

// One admitted operation: its message, where its answer goes, and what the handlers share.
struct ShellCall {
  ShellOperations::Shared& shared;
  const json& message;
  std::shared_ptr<MessageReply> reply;
};

// Maps a handler's outcome onto the reply: success sends the JSON literal null, and a failure
// refuses with its text.
void answer(MessageReply& reply, const Result<Nothing, std::string>& outcome) {
  if (outcome) {
    reply.send(true, "null");
  } else {
    reply.refuse(outcome.error());
  }
}

void get_version(const ShellCall& call) { call.reply->send(true, json(call.shared.context.version).dump()); }

void open_url(const ShellCall& call) {
  const auto field = call.message.find("url");
  if (field == call.message.end() || !field->is_string()) return call.reply->refuse("url fehlt");
  const std::string url = field->get<std::string>();
  // A missing or non-string url is refused before the scope check, and only an address that
  // in_opener_scope admits reaches the desktop.
  if (!in_opener_scope(url)) return call.reply->refuse("Not allowed to open url " + url);
  answer(*call.reply, call.shared.desktop.open_uri(url));
}

// Reveals the paths one after another and answers once, with the first failure.
void reveal_all(Desktop& desktop, std::vector<std::string> items, size_t next, std::shared_ptr<MessageReply> reply) {
  // Recursion ends once next equals the size, so the success answer comes only after every path
  // was shown. A relative path refuses at its turn, after earlier ones were already revealed: for
  // ["/a", "b"], /a is shown and then the call is refused.
  if (next == items.size()) return reply->send(true, "null");
  // Copied, because the lambda below takes ownership of items before reveal_item_in_dir receives
  // the path.
  const std::string item = items[next];
  if (!std::filesystem::path(item).is_absolute()) return reply->refuse("Pfad muss absolut sein");
  // Runs when the desktop has shown the item: a failure answers and ends the chain, success moves
  // the list on to the next index.
  auto shown_next = [&desktop, items = std::move(items), next, reply](Result<Nothing, std::string> shown) mutable {
    if (!shown) return answer(*reply, shown);
    reveal_all(desktop, std::move(items), next + 1, std::move(reply));
  };
  desktop.reveal_item_in_dir(item, std::move(shown_next));
}

void reveal_items(const ShellCall& call) {
  const auto paths = call.message.find("paths");
  if (paths == call.message.end() || !paths->is_array() || paths->empty()) return call.reply->refuse("Pfad fehlt");
  // The page sends one path as a list of one; each is shown in turn.
  std::vector<std::string> items;
  for (const auto& path : *paths) {
    // One non-string entry refuses the whole call before any path is revealed.
    if (!path.is_string()) return call.reply->refuse("Pfad fehlt");
    items.push_back(path.get<std::string>());
  }
  reveal_all(call.shared.desktop, std::move(items), 0, call.reply);
}

void relaunch(const ShellCall& call) {
  // The new copy loads what the page saved before.
  call.shared.writer.finish();
  // The answer goes out before the loop is told to exit; after a failed spawn the program keeps
  // running and the page gets the error.
  const auto started = call.shared.desktop.spawn_replacement();
  answer(*call.reply, started);
  if (started) call.shared.desktop.exit_from_main_loop();
}

void check_update(const ShellCall& call) {
  const auto& state = call.shared.state;
  if (!state) return call.reply->refuse("Update-Server nicht erreichbar");
  const std::string feed = state->origins.release + std::string(release_feed_path);
  // The task holds its own shared pointers to the state and the update slot, so both outlive this
  // call and the ShellOperations object.
  spawn_task([state, updates = call.shared.updates, feed, version = call.shared.context.version,
              responder = call.reply->responder()] {
    auto checked = check_for_update(*state->api_client, feed, version, std::string(update_platform_key()));
    if (!checked) return responder->answer(false, json(checked.error()).dump());
    {
      std::lock_guard lock(updates->mutex);
      // Stored even when the feed offers nothing, which clears an earlier offer so that a later
      // install is refused.
      updates->offer = *checked;
    }
    if (!*checked) return responder->answer(true, "null");
    json offer = (*checked)->to_json();
    offer["currentVersion"] = version;
    responder->answer(true, offer.dump());
  });
}

void download_and_install_update(const ShellCall& call) {
  const auto field = call.message.find("channel");
  if (field == call.message.end() || !field->is_string()) return call.reply->refuse("Kanal fehlt");
  UpdateState& updates = *call.shared.updates;
  std::optional<UpdateOffer> offer;
  std::shared_ptr<const HttpClient> client;
  {
    std::lock_guard lock(updates.mutex);
    offer = updates.offer;
    // The download client is built lazily and only once, under the lock; a failed build leaves it
    // unset, so the next call tries again.
    if (offer && !updates.download_client) {
      auto built = HttpClient::build(update_client_settings());
      if (built) updates.download_client = *built;
    }
    client = updates.download_client;
  }
  if (!offer || !client) return call.reply->refuse("Kein Update verfügbar");
  const Desktop& desktop = call.shared.desktop;
  // Everything the task needs is captured by value; progress events go out on the channel the
  // message named.
  spawn_task([client, offer = *offer, key = std::string(desktop.update_public_key()),
              version = call.shared.context.version, executable = desktop.executable(),
              channel = field->get<std::string>(), responder = call.reply->responder()] {
    auto installed = download_and_install(*client, offer, key, version, executable,
                                          [&](const ProgressEvent& event) {
      responder->emit(channel, event.to_json().dump());
    });
    responder->answer(installed.ok(), installed ? "null" : json(installed.error()).dump());
  });
}

struct ShellOperation {
  std::string_view name;
  void (*run)(const ShellCall&);
};

// The operations the page of window `main` is granted, and how each is served.
constexpr ShellOperation operations[] = {
    {"app.getVersion", &get_version},
    {"opener.openUrl", &open_url},
    {"opener.revealItemInDir", &reveal_items},
    {"process.relaunch", &relaunch},
    {"updater.check", &check_update},
    {"updater.downloadAndInstall", &download_and_install_update},
};

// A linear search over the table; a name that is not listed yields null.
const ShellOperation* find_operation(std::string_view name) {
  for (const auto& operation : operations) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

}  // namespace

bool is_shell_operation(std::string_view name) { return find_operation(name) != nullptr; }

ShellOperations::ShellOperations(const AppContext& context, Desktop& desktop, DataFileWriter& writer)
    : shared_(std::make_unique<Shared>(Shared{context, desktop, writer, nullptr})) {}
ShellOperations::~ShellOperations() = default;

void ShellOperations::serve_app_state(std::shared_ptr<const AppState> state) { shared_->state = std::move(state); }

void ShellOperations::run(const std::string& operation, const json& message, std::shared_ptr<MessageReply> reply) {
  const ShellOperation* found = find_operation(operation);
  // Any name outside the table is refused without touching the message.
  if (!found) return reply->refuse(operation + " not allowed");
  found->run(ShellCall{*shared_, message, std::move(reply)});
}

}  // namespace welm
