// The updater's release feed, read for a running 1.0.0: an offer only of a
// newer version with an allowed package address and a signature, no offer,
// or the German text of an invalid feed.
#include "fuzz_support.h"
#include "lib/ascii_text.h"
#include "shell/updater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const welm::SemanticVersion running = *welm::parse_semantic_version("1.0.0");
  const auto offer = welm::read_release_feed(welm::fuzz::input_text(data, size), running, welm::update_platform_key());
  if (!offer) {
    FUZZ_CHECK(!offer.error().empty());
    return 0;
  }
  if (!*offer) return 0;
  const welm::UpdateOffer& update = **offer;
  const auto version = welm::parse_semantic_version(update.version);
  FUZZ_CHECK(version && *version > running);
  FUZZ_CHECK(!update.url.empty() && !update.signature.empty());
  const std::string scheme = welm::to_lower_ascii(update.url.substr(0, update.url.find(':') + 1));
  FUZZ_CHECK(scheme == "https:" || scheme == "http:");
  // The page's `check` resolves with the offer.
  (void)update.to_json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
