// A message from the page through the bridge: read as the window reads it;
// the document of a `save_state` call (or the message itself, as any object
// the page could send) is refused with a German text or saved so that it
// reads back unchanged.
#include <string>

#include "data_file_round_trip.h"
#include "fuzz_support.h"
#include "shell/page_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto message = welm::read_page_message(std::string(welm::fuzz::input_text(data, size)));
  // The window refuses any message that is no object.
  if (!message || !message->is_object()) return 0;
  const auto args = message->find("args");
  if (args != message->end() && args->is_object() && args->contains("data")) {
    welm::fuzz::check_saved_document_reads_back(args->at("data"));
  } else {
    welm::fuzz::check_saved_document_reads_back(*message);
  }
  return 0;
}
