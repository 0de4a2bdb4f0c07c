#include "commands/save_state_command.h"

#include "lib/data_file_writer.h"

namespace welm {

using nlohmann::json;

Result<json, std::string> document_to_save(json args) {
  const auto data = args.is_object() ? args.find("data") : args.end();
  if (data == args.end()) return fail(missing_arg_text("data", "save_state"));
  return std::move(*data);
}

void command_save_state(const Call& call) {
  write_save(PendingSave{call, [&call] { return document_to_save(call.args()); }}, &store_document);
}

}  // namespace welm
