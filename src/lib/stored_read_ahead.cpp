/*
 * Keeps one process-wide copy of the data file's page text. `read_stored_document_ahead` makes it,
 * and `take_stored_document_read_ahead` hands it over once. A fresh read of the file must show the
 * same folder identity, byte count and hash before the text is used. `load_stored_document` falls
 * back to `read_stored_document` otherwise. The mutex is held only while the slot is replaced or
 * swapped out, so reading and converting run outside it.
 */
#include "lib/stored_read_ahead.h"

#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include "lib/file_io.h"
#include "lib/store.h"

namespace welm {

namespace {

// Which folder, whatever name reached it.
struct FolderIdentity {
  // Device and inode together name the folder, so a folder reached by another name still matches.
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// The data file's bytes and the folder they were read in.
struct DataFileBytes {
  FolderIdentity folder;
  std::string bytes;
};

// The file's bytes, told apart by their size and hash, and the text made from them.
struct Kept {
  // Only the size and a hash of the bytes are kept, not the bytes themselves; equal size and hash
  // are taken as the same file.
  FolderIdentity folder;
  size_t size = 0;
  size_t hash = 0;
  std::string text;
};

// Held only while `kept` is replaced or swapped out, never during file reads.
std::mutex kept_mutex;
std::optional<Kept> kept;

size_t hash_of(const std::string& bytes) { return std::hash<std::string_view>()(bytes); }

std::optional<DataFileBytes> read_data_file(const DataFolder& data_dir) {
  const auto folder = data_dir.for_reading();
  if (!folder) return std::nullopt;
  struct stat info {};
  // The identity comes from the open folder itself, so the take compares the folder the read went
  // through, not a path.
  if (::fstat(folder->get(), &info) != 0) return std::nullopt;
  auto bytes = read_whole_file(folder->get(), data_file_name);
  if (!bytes) return std::nullopt;
  return DataFileBytes{{info.st_dev, info.st_ino}, std::move(*bytes)};
}

}  // namespace

void read_stored_document_ahead(const DataFolder& data_dir) {
  std::optional<Kept> read;
  if (const auto file = read_data_file(data_dir)) {
    if (auto text = document_text_of(file->bytes)) {
      // `text` is made from exactly these bytes, so matching size and hash later vouch for `text`
      // too.
      read = Kept{file->folder, file->bytes.size(), hash_of(file->bytes), std::move(*text)};
    }
  }
  std::lock_guard lock(kept_mutex);
  kept = std::move(read);
}

std::optional<std::string> take_stored_document_read_ahead(const DataFolder& data_dir) {
  std::optional<Kept> taken;
  {
    std::lock_guard lock(kept_mutex);
    // Swapping under the lock empties the slot even when the check below fails, so a kept text is
    // handed out at most once.
    taken.swap(kept);
  }
  if (!taken) return std::nullopt;
  const auto file = read_data_file(data_dir);
  // A changed folder, a missing file or different bytes all discard the kept text; the caller then
  // does the full read.
  if (!file || file->folder != taken->folder || file->bytes.size() != taken->size ||
      hash_of(file->bytes) != taken->hash) {
    return std::nullopt;
  }
  return std::move(taken->text);
}

std::string load_stored_document(const DataFolder& data_dir, int64_t now_ms) {
  if (auto ahead = take_stored_document_read_ahead(data_dir)) return std::move(*ahead);
  return read_stored_document(data_dir, now_ms);
}

}  // namespace welm
