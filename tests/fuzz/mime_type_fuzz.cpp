// Content-Type values: any text parses as a MIME type or not, alone and as a
// list of header values; a parsed type's serialisation parses again to itself.
#include <string>

#include "fuzz_support.h"
#include "lib/mime_type.h"

namespace {

void check_round_trip(const welm::MimeType& mime) {
  const std::string text = mime.serialize();
  const auto again = welm::parse_mime_type(text);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->serialize() == text);
  FUZZ_CHECK(again->parameters.size() == mime.parameters.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = welm::fuzz::input_text(data, size);
  if (const auto mime = welm::parse_mime_type(text)) check_round_trip(*mime);
  if (const auto mime = welm::extract_mime_type(text)) check_round_trip(*mime);
  return 0;
}
