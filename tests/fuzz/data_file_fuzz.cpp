// The data file: any bytes in "welm.json" read as a document or as
// unreadable; a document that was read saves and reads back unchanged.
#include <fstream>

#include "data_file_round_trip.h"
#include "fuzz_support.h"
#include "lib/store.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = welm::fuzz::scratch_folder() / "welm.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
  }
  const auto document = welm::read_state_file(file);
  if (!document) return 0;
  FUZZ_CHECK(document->is_object());
  // The page receives what `load_state` read.
  (void)document->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  welm::fuzz::check_saved_document_reads_back(*document);
  return 0;
}
