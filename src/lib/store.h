#pragma once
// The data file: the page's whole document as one JSON object in "welm.json"
// in the data folder, saved through "welm.json.tmp" and kept one save back in
// "welm.json.bak".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/data_folder.h"
#include "lib/result.h"

namespace welm {

// The data file's name in the data folder.
inline constexpr char data_file_name[] = "welm.json";

std::filesystem::path data_file_path(const std::filesystem::path& data_dir);
std::filesystem::path temporary_file_path(const std::filesystem::path& data_dir);
std::filesystem::path backup_file_path(const std::filesystem::path& data_dir);

// The file's JSON object as the compact text the page receives, its keys
// sorted, or nothing when the file is missing, unreadable, not one JSON
// value or not an object.
std::optional<std::string> read_document_file(const std::filesystem::path& file);
// The same for a file named within an open folder.
std::optional<std::string> read_document_file(int folder, const std::filesystem::path& name);
// The same for the text of such a file.
std::optional<std::string> document_text_of(const std::string& text);

inline constexpr char invalid_data_text[] = "Ungültige Daten – nichts gespeichert.";
// The key of a load's answer that lists the files it set aside.
inline constexpr char set_aside_key[] = "setAside";

// The stored document as the compact text the page receives: the data
// file's object, else the backup's, else an empty object. A data file that is
// there but unreadable is first renamed to "welm.json.broken-<now_ms>" (and
// likewise an unreadable backup when it is skipped too), so that the next
// saves cannot overwrite it; the answer then carries the full paths of the
// renamed files under `set_aside_key`. Without a folder (none made yet), an
// empty object. The page's load takes a text read ahead of it when it can
// (lib/stored_read_ahead.h).
std::string read_stored_document(const DataFolder& data_dir, int64_t now_ms);

// An object no deeper than a load reads. `save_state` checks it for every
// save before anything is stored.
bool is_storable_document(const nlohmann::json& data);

// The stored form: two-space indents, keys sorted, shortest numbers, no line
// end at the end.
std::string stored_file_text(const nlohmann::json& document);

// Makes the folder when missing, writes the temporary file, copies the data
// file to the backup, renames the temporary file over the data file; all in
// the folder as `data_dir` found it. Fails with the page's German text.
// `data` is storable (`is_storable_document`): a deeper one would not load.
Result<Nothing, std::string> store_document(const DataFolder& data_dir, const nlohmann::json& data);

}  // namespace welm
