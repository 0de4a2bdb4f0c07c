/*
 * Serves a batch of queued saves with a single write: only the newest storable document is
 * written, and every call is answered after that.
 */
#include "commands/save_state_command.h"

#include <exception>
#include <optional>
#include <vector>

namespace welm {

using nlohmann::json;

// Refused when the arguments are not an object or have no "data" key; otherwise the value is moved
// out.
Result<json, std::string> document_to_save(json args) {
  const auto data = args.is_object() ? args.find("data") : args.end();
  if (data == args.end()) return fail(missing_arg_text("data", "save_state"));
  return std::move(*data);
}

void command_save_state(std::span<PendingSave> saves, const DataFileWriter::Store& store) {
  std::vector<std::optional<std::string>> refused(saves.size());
  std::optional<size_t> written;
  json document;
  // Scans from the newest save back and stops at the first one that reads and is storable, so
  // older saves are never read. For example, with saves 0, 1 and 2 where 2 is invalid, 1 is
  // written, 2 is refused, and 0 and 1 share the write's outcome.
  for (size_t i = saves.size(); i-- > 0;) {
    try {
      auto read = saves[i].read_document();
      if (!read) {
        refused[i] = read.error();
      } else if (!is_storable_document(*read)) {
        refused[i] = invalid_data_text;
      } else {
        document = std::move(*read);
        written = i;
        break;
      }
    } catch (...) {
      refused[i] = internal_error_text(std::current_exception());
    }
  }
  Result<Nothing, std::string> outcome = Nothing{};
  // With no storable save nothing is written and the outcome stays a success, but then every call
  // already has its refusal.
  if (written) {
    try {
      outcome = store(saves[*written].call.app_state().data_dir, document);
    } catch (...) {
      outcome = fail(internal_error_text(std::current_exception()));
    }
  }
  // Answers in the order of the calls, each after its document or a later
  // one is on the disk.
  for (size_t i = 0; i < saves.size(); ++i) {
    const Call& call = saves[i].call;
    if (refused[i]) {
      call.reject(*refused[i]);
    } else if (outcome) {
      call.resolve(json(nullptr));
    } else {
      call.reject(outcome.error());
    }
  }
}

}  // namespace welm
