#include "lib/store.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "lib/canonical_json.h"
#include "lib/file_io.h"
#include "lib/json_document.h"
#include "lib/pretty_json.h"
#include "lib/stored_read_ahead.h"

namespace welm {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr char data_file_name[] = "welm.json";
// The user's data: readable by the user alone.
constexpr mode_t folder_mode = 0700;
constexpr mode_t file_mode = 0600;

bool is_present(const fs::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0;
}

// Renames an unreadable file out of the way of the next saves; nothing is
// deleted. Notes the new name in `set_aside`.
void move_aside(const fs::path& file, int64_t now_ms, json& set_aside) {
  if (!is_present(file)) return;
  const std::string base = file.string() + ".broken-" + std::to_string(now_ms);
  for (int n = 1; n < 100; ++n) {
    const fs::path target = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    const auto error = rename_no_replace(file, target);
    if (!error) {
      set_aside.push_back(target.string());
      return;
    }
    if (error->code != EEXIST) return;
  }
}

std::string save_failed(const OsError& error) { return "Speichern fehlgeschlagen: " + error.message(); }

}  // namespace

fs::path data_file_path(const fs::path& data_dir) { return data_dir / data_file_name; }
fs::path temporary_file_path(const fs::path& data_dir) { return data_dir / "welm.json.tmp"; }
fs::path backup_file_path(const fs::path& data_dir) { return data_dir / "welm.json.bak"; }

std::optional<std::string> read_state_file(const fs::path& file) {
  auto text = read_whole_file(file);
  if (!text) return std::nullopt;
  return state_text(*text);
}

std::optional<std::string> state_text(const std::string& text) {
  // The file as the program writes it goes on as it stands; anything else
  // is read into a tree and written out anew.
  if (auto compact = compact_canonical_object(text)) return compact;
  const auto value = parse_json_document(text);
  if (!value || !value->is_object()) return std::nullopt;
  return value->dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string read_stored_document(const fs::path& data_dir, int64_t now_ms) {
  if (auto ahead = take_stored_document_read_ahead(data_dir)) return std::move(*ahead);
  if (auto answer = read_state_file(data_file_path(data_dir))) return std::move(*answer);
  // The next saves would copy an unreadable data file over the backup and
  // then replace it: keep it under a name no save touches.
  json set_aside = json::array();
  move_aside(data_file_path(data_dir), now_ms, set_aside);
  auto backup = read_state_file(backup_file_path(data_dir));
  // The page starts afresh on an empty object and saves it soon.
  if (!backup) move_aside(backup_file_path(data_dir), now_ms, set_aside);
  if (set_aside.empty()) return backup ? std::move(*backup) : "{}";
  // The names of the files set aside take their place among the sorted keys.
  json answer = backup ? parse_json_document(*backup).value() : json::object();
  answer[set_aside_key] = std::move(set_aside);
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool is_storable_document(const json& data) { return data.is_object() && json_depth_within(data); }

std::string state_file_text(const json& document) { return pretty_json_text(document); }

Result<Nothing, std::string> store_document(const fs::path& data_dir, const json& data) {
  if (auto error = create_folders(data_dir, folder_mode))
    return fail("Ordner " + data_dir.string() + ": " + error->message());
  std::string text;
  try {
    text = state_file_text(data);
  } catch (const json::exception& error) {
    return fail(std::string(error.what()));
  }

  const fs::path data_file = data_file_path(data_dir);
  const fs::path temporary = temporary_file_path(data_dir);
  // Flushed to the disk before the rename, so that after a crash the data
  // file is the old document or the new one, never a part of either.
  if (auto error = write_whole_file(temporary, text, file_mode)) return fail(save_failed(*error));
  if (is_present(data_file)) {
    // A failed copy leaves the backup as it was; the save goes on.
    if (auto old = read_whole_file(data_file)) (void)replace_whole_file(backup_file_path(data_dir), *old, file_mode);
  }
  if (std::rename(temporary.c_str(), data_file.c_str()) != 0) return fail(save_failed(OsError{errno}));
  sync_folder(data_dir);
  return Nothing{};
}

}  // namespace welm
