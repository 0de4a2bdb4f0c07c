// The product's version file: its value, handed to the page as JSON text, or
// the German text of an invalid file.
#include "fuzz_support.h"
#include "lib/release_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto release = welm::read_release_info(welm::fuzz::input_text(data, size));
  if (!release) {
    FUZZ_CHECK(!release.error().empty());
    return 0;
  }
  const std::string answer = release->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  FUZZ_CHECK(welm::fuzz::is_valid_utf8(answer));
  return 0;
}
