// A map-data server's answer, read as the search reads it: streamed in pieces
// through the answer reader, its elements turned into business records, and
// the records written out for the page.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lib/json_stream.h"
#include "osm/business.h"
#include "osm/business_records.h"
#include "osm/map_answer_reader.h"

namespace {

// A centre in Berlin, as a search around "Berlin" would have it.
class Records final : public welm::ElementSink {
 public:
  void restart() override {
    seen_.clear();
    businesses_.clear();
  }
  bool take(const nlohmann::json& element) override {
    if (auto business = welm::business_from_element(element, seen_, 52.517, 13.389)) {
      businesses_.push_back(std::move(*business));
    }
    return true;
  }
  std::vector<welm::Business> businesses_;

 private:
  welm::DedupeSet seen_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = welm::fuzz::input_text(data, size);
  Records records;
  welm::MapAnswerReader reader(records);
  welm::JsonStream stream(reader, welm::MapAnswerReader::longest_text);
  // Pieces of varying size, as a server's chunks arrive.
  bool read = true;
  for (size_t at = 0, piece = 1; read && at < text.size(); at += piece, piece = piece * 3 + 1) {
    read = stream.feed(text.substr(at, piece));
  }
  if (!stream.finish() || !read) return 0;
  for (const welm::Business& business : records.businesses_) {
    const nlohmann::ordered_json record = welm::business_json(business);
    FUZZ_CHECK(record.size() == 17);
    (void)record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return 0;
}
