#include "shell/page_invoke.h"

#include <optional>

#include "commands/dispatcher.h"
#include "lib/run_time.h"
#include "lib/store.h"

namespace welm {

using nlohmann::json;

namespace {

bool uses_data_files(const std::string& command) {
  return command == "save_state" || command == "load_state" || command == "export_csv";
}

std::string text_field(const json& message, const char* key) {
  const auto it = message.find(key);
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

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

void read_and_dispatch(std::string text, const std::string& expected, const std::shared_ptr<Responder>& responder,
                       const std::shared_ptr<const AppState>& state) {
  auto invoke = read_invoke(std::move(text), expected);
  if (!invoke) return answer_invalid(*responder);
  auto& [name, args] = *invoke;
  if (!dispatch_command(Call(name, std::move(args), responder, state))) {
    responder->answer(false, json(command_not_found_text(name)).dump());
  }
}

}  // namespace

void serve_invoke(std::string text, const PageEnvelope& envelope, std::shared_ptr<Responder> responder,
                  std::shared_ptr<const AppState> state, DataFileWriter& writer) {
  const std::string& command = envelope.command;
  if (command == "save_state") {
    Call call(command, json::object(), responder, state);
    auto read = [text = std::move(text)]() mutable -> Result<json, std::string> {
      JsonReadError why = JsonReadError::invalid;
      auto invoke = read_invoke(std::move(text), "save_state", &why);
      // Too deep to store: the same refusal as a document a load could not read.
      if (!invoke) return fail(std::string(why == JsonReadError::too_deep ? invalid_data_text : invalid_message_text));
      auto& args = invoke->second;
      const auto data = args.is_object() ? args.find("data") : args.end();
      if (data == args.end()) return fail(missing_arg_text("data", "save_state"));
      return std::move(*data);
    };
    writer.post_save(PendingSave{std::move(call), std::move(read)});
    return;
  }
  // A head without a name may still name a data-file command further on:
  // such a message keeps its place in the writer's order.
  if (command.empty() || uses_data_files(command)) {
    writer.post([text = std::move(text), command, responder, state]() mutable {
      read_and_dispatch(std::move(text), command, responder, state);
    });
    return;
  }
  spawn_task([text = std::move(text), command, responder, state]() mutable {
    read_and_dispatch(std::move(text), command, responder, state);
  });
}

}  // namespace welm
