#include "shell/page_invoke.h"

#include <optional>

#include "commands/dispatcher.h"
#include "lib/result.h"
#include "lib/run_time.h"

namespace welm {

using nlohmann::json;

namespace {

// The command's name and arguments, or nothing when the message is no
// invoke of `expected` (any command when empty).
std::optional<std::pair<std::string, json>> read_invoke(std::string text, const std::string& expected,
                                                        JsonReadError* why = nullptr) {
  auto message = read_page_message(std::move(text));
  if (!message) {
    if (why) *why = message.error();
    return std::nullopt;
  }
  if (why) *why = JsonReadError::invalid;
  if (!message->is_object() || text_field(*message, "kind") != "invoke") return std::nullopt;
  std::string name = text_field(*message, "cmd");
  if (!expected.empty() && name != expected) return std::nullopt;
  const auto args = message->find("args");
  return std::make_pair(std::move(name), args == message->end() ? json::object() : std::move(*args));
}

void answer_invalid(Responder& responder) { responder.answer(false, json(invalid_message_text).dump()); }
void answer_not_found(Responder& responder, const std::string& name) {
  responder.answer(false, json(command_not_found_text(name)).dump());
}

// A message naming `command`, which the table lacks: read all the same, since
// one that is no invoke of it is refused as such.
void refuse_unknown(std::string text, const std::string& command, Responder& responder) {
  if (read_invoke(std::move(text), command)) return answer_not_found(responder, command);
  answer_invalid(responder);
}

// The arguments of an invoke of `entry`'s command, read when the call asks for them.
std::function<Result<json, std::string>()> args_reader(std::string text, const CommandEntry& entry) {
  // A message too deep to read is refused as the command's own reading says, if it has one.
  const char* too_deep = entry.saves ? entry.saves->too_deep_text : invalid_message_text;
  return [text = std::move(text), command = std::string(entry.name), too_deep]() mutable -> Result<json, std::string> {
    JsonReadError why = JsonReadError::invalid;
    auto invoke = read_invoke(std::move(text), command, &why);
    if (invoke) return std::move(invoke->second);
    return fail(std::string(why == JsonReadError::too_deep ? too_deep : invalid_message_text));
  };
}

}  // namespace

void serve_invoke(std::string text, const PageEnvelope& envelope, std::shared_ptr<Responder> responder,
                  std::shared_ptr<const AppState> state, DataFileWriter& writer) {
  const std::string& command = envelope.command;
  if (command.empty()) {
    // A head without a name may still name one of the writer's commands
    // further on: read on the writer, such a message keeps its place in the
    // writer's order. Once its name is found, it is read and served as one
    // naming it in its head, a writer's command here and now.
    writer.post([text = std::move(text), responder, state, &writer]() mutable {
      replace_lone_surrogate_escapes(text);  // as the whole message reads them, or the scan stops there
      const std::string name = read_top_level_envelope(text).command;
      const CommandEntry* entry = find_command(name);
      if (!entry) return refuse_unknown(std::move(text), name, *responder);
      IncomingCall call{name, args_reader(std::move(text), *entry), responder, state};
      if (entry->mode == RunMode::writer) {
        run_command_here(std::move(call), writer);
      } else {
        serve_command(std::move(call), writer);
      }
    });
    return;
  }
  const CommandEntry* entry = find_command(command);
  if (!entry) {
    // Read off the main loop.
    auto refusal = [text = std::move(text), command, responder]() mutable {
      refuse_unknown(std::move(text), command, *responder);
    };
    if (!spawn_task(std::move(refusal))) answer_invalid(*responder);
    return;
  }
  serve_command(IncomingCall{command, args_reader(std::move(text), *entry), responder, state}, writer);
}

}  // namespace welm
