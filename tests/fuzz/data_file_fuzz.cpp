// The data file: any bytes in "welm.json" read as a document or as
// unreadable; a document that was read saves and reads back unchanged. A
// text handed on as it stands reads as the tree built from it: the same
// values, the keys in the tree's order.
#include <fstream>

#include "data_file_round_trip.h"
#include "fuzz_support.h"
#include "lib/canonical_json.h"
#include "lib/json_document.h"
#include "lib/store.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(welm::fuzz::input_text(data, size));
  const auto file = welm::fuzz::scratch_folder() / "welm.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    FUZZ_CHECK(out.good());
  }
  const auto tree = welm::read_json_text(text);
  const bool readable = tree && tree->is_object();
  if (const auto compact = welm::compact_canonical_object(text)) {
    FUZZ_CHECK(readable);
    FUZZ_CHECK(nlohmann::ordered_json::parse(*compact).dump() == tree->dump());
  }
  // The page receives what `load_state` read.
  const auto answer = welm::read_document_file(file);
  FUZZ_CHECK(answer.has_value() == readable);
  if (!answer) return 0;
  const auto document = nlohmann::json::parse(*answer);
  FUZZ_CHECK(document == *tree);
  welm::fuzz::check_saved_document_reads_back(document);
  return 0;
}
