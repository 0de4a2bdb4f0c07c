#pragma once
// What the page hands to `save_state` is either refused with a German text
// or stored so that the data file reads back as the same document.
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "lib/store.h"
#include "scratch_folder.h"

namespace welm::fuzz {

inline void check_saved_document_reads_back(const nlohmann::json& document) {
  const auto folder = scratch_folder() / "saved";
  if (!is_storable_document(document)) return;  // save_state refuses it with a fixed text
  const auto saved = store_document(folder, document);
  if (!saved) {
    FUZZ_CHECK(!saved.error().empty() && is_valid_utf8(saved.error()));
    return;
  }
  const auto stored = read_document_file(data_file_path(folder));
  FUZZ_CHECK(stored.has_value());
  FUZZ_CHECK(nlohmann::json::parse(*stored) == document);
}

}  // namespace welm::fuzz
