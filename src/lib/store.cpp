#include "lib/store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "lib/canonical_json.h"
#include "lib/file_io.h"
#include "lib/json_document.h"
#include "lib/pretty_json.h"

namespace welm {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr char temporary_file_name[] = "welm.json.tmp";
constexpr char backup_file_name[] = "welm.json.bak";
// The user's data: readable by the user alone.
constexpr mode_t file_mode = 0600;

bool is_present(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames an unreadable file out of the way of the next saves; nothing is
// deleted. Notes the new name, as a path in `data_dir`, in `set_aside`.
void move_aside(const DataFolder& data_dir, int folder, const std::string& name, int64_t now_ms, json& set_aside) {
  if (!is_present(folder, name)) return;
  const std::string base = name + ".broken-" + std::to_string(now_ms);
  for (int n = 1; n < 100; ++n) {
    const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    const auto error = rename_no_replace(folder, name, target);
    if (!error) {
      set_aside.push_back((data_dir.path() / target).string());
      return;
    }
    if (error->code != EEXIST) return;
  }
}

std::string save_failed(const OsError& error) { return "Speichern fehlgeschlagen: " + error.message(); }

}  // namespace

fs::path data_file_path(const fs::path& data_dir) { return data_dir / data_file_name; }
fs::path temporary_file_path(const fs::path& data_dir) { return data_dir / temporary_file_name; }
fs::path backup_file_path(const fs::path& data_dir) { return data_dir / backup_file_name; }

std::optional<std::string> read_document_file(const fs::path& file) { return read_document_file(AT_FDCWD, file); }

std::optional<std::string> read_document_file(int folder, const fs::path& name) {
  auto text = read_whole_file(folder, name);
  if (!text) return std::nullopt;
  return document_text_of(*text);
}

std::optional<std::string> document_text_of(const std::string& text) {
  // The file as the program writes it goes on as it stands; anything else
  // is read into a tree and written out anew.
  if (auto compact = compact_canonical_object(text)) return compact;
  const auto value = parse_json_document(text);
  if (!value || !value->is_object()) return std::nullopt;
  return value->dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string read_stored_document(const DataFolder& data_dir, int64_t now_ms) {
  // No folder yet: a first start.
  const auto opened = data_dir.for_reading();
  if (!opened) return "{}";
  const int folder = opened->get();
  if (auto answer = read_document_file(folder, data_file_name)) return std::move(*answer);
  // The next saves would copy an unreadable data file over the backup and
  // then replace it: keep it under a name no save touches.
  json set_aside = json::array();
  move_aside(data_dir, folder, data_file_name, now_ms, set_aside);
  auto backup = read_document_file(folder, backup_file_name);
  // The page starts afresh on an empty object and saves it soon.
  if (!backup) move_aside(data_dir, folder, backup_file_name, now_ms, set_aside);
  if (set_aside.empty()) return backup ? std::move(*backup) : "{}";
  // The names of the files set aside take their place among the sorted keys.
  json answer = backup ? parse_json_document(*backup).value() : json::object();
  answer[set_aside_key] = std::move(set_aside);
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool is_storable_document(const json& data) { return data.is_object() && json_depth_within(data); }

std::string stored_file_text(const json& document) { return pretty_json_text(document); }

Result<Nothing, std::string> store_document(const DataFolder& data_dir, const json& data) {
  const auto opened = data_dir.for_writing();
  if (!opened) return fail(opened.error());
  std::string text;
  try {
    text = stored_file_text(data);
  } catch (const json::exception& error) {
    return fail(std::string(error.what()));
  }

  // Every file is named within the folder opened above, never by its path.
  const int folder = opened->get();
  // Flushed to the disk before the rename, so that after a crash the data
  // file is the old document or the new one, never a part of either.
  if (auto error = write_whole_file(folder, temporary_file_name, text, file_mode)) return fail(save_failed(*error));
  if (is_present(folder, data_file_name)) {
    // A failed copy leaves the backup as it was; the save goes on.
    if (auto old = read_whole_file(folder, data_file_name)) {
      (void)replace_whole_file(folder, backup_file_name, *old, file_mode);
    }
  }
  if (::renameat(folder, temporary_file_name, folder, data_file_name) != 0) return fail(save_failed(OsError{errno}));
  sync_folder(folder);
  return Nothing{};
}

}  // namespace welm
