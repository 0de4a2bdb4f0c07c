// A map-data server's answer, read as the search reads it: the answer text,
// its elements turned into business records, and the records written out for
// the page.
#include <string>

#include "fuzz_support.h"
#include "osm/business.h"
#include "osm/business_records.h"
#include "osm/map_data_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto answer = welm::read_map_data_answer(welm::fuzz::input_text(data, size));
  if (!answer) {
    FUZZ_CHECK(!answer.error().empty());
    return 0;
  }
  // A centre in Berlin, as a search around "Berlin" would have it.
  for (const welm::Business& business : welm::businesses_from_answer(*answer, 52.517, 13.389)) {
    const nlohmann::ordered_json record = welm::business_json(business);
    FUZZ_CHECK(record.size() == 17);
    (void)record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return 0;
}
