#include "lib/stored_read_ahead.h"

#include <functional>
#include <mutex>
#include <string_view>

#include "lib/file_io.h"
#include "lib/store.h"

namespace welm {

namespace {

// The file's bytes, told apart by their size and hash, and the text made from them.
struct Kept {
  std::filesystem::path data_dir;
  size_t size = 0;
  size_t hash = 0;
  std::string text;
};

std::mutex kept_mutex;
std::optional<Kept> kept;

size_t hash_of(const std::string& bytes) { return std::hash<std::string_view>()(bytes); }

}  // namespace

void read_stored_document_ahead(const std::filesystem::path& data_dir) {
  std::optional<Kept> read;
  if (const auto bytes = read_whole_file(data_file_path(data_dir))) {
    if (auto text = state_text(*bytes)) read = Kept{data_dir, bytes->size(), hash_of(*bytes), std::move(*text)};
  }
  std::lock_guard lock(kept_mutex);
  kept = std::move(read);
}

std::optional<std::string> take_stored_document_read_ahead(const std::filesystem::path& data_dir) {
  std::optional<Kept> taken;
  {
    std::lock_guard lock(kept_mutex);
    taken.swap(kept);
  }
  if (!taken || taken->data_dir != data_dir) return std::nullopt;
  const auto bytes = read_whole_file(data_file_path(data_dir));
  if (!bytes || bytes->size() != taken->size || hash_of(*bytes) != taken->hash) return std::nullopt;
  return std::move(taken->text);
}

}  // namespace welm
