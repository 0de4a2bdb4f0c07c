// Reading one fetched page: the body decoded by its declared character set
// and read into an analysis record. Input: the content type on the first
// line, the body after it.
#include "fuzz_support.h"
#include "site/charset_decoding.h"
#include "site/page_reading.h"
#include "site_record_checks.h"

namespace {

const welm::Url& page_address() {
  static const welm::Url page = *welm::parse_url("https://www.baeckerei-beispiel.de/start/index.html");
  return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [content_type, body] = welm::fuzz::split_once(welm::fuzz::input_text(data, size), "\n");
  const std::string markup = welm::site::decode_body(body, content_type);
  FUZZ_CHECK(welm::fuzz::is_valid_utf8(markup));
  welm::fuzz::check_site_record(welm::site::extract_page(markup, page_address()));
  return 0;
}
