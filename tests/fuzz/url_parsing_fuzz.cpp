// URL parsing: any text, alone or against a base (the text before the first
// line feed). A parsed URL's serialisation is ASCII and parses again to the
// same serialisation, and the form encoding leaves only safe characters.
#include <string>

#include "fuzz_support.h"
#include "lib/url.h"

namespace {

using welm::parse_url;

void check_round_trip(const welm::Url& url) {
  const std::string href = url.href();
  for (const char c : href) FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
  const auto again = parse_url(href);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->href() == href);
  FUZZ_CHECK(again->origin() == url.origin());
  FUZZ_CHECK(again->host_name() == url.host_name());
}

bool form_safe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_' || c == '+' || c == '%';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = welm::fuzz::input_text(data, size);

  if (const auto url = parse_url(text)) check_round_trip(*url);

  const auto [base_text, relative] = welm::fuzz::split_once(text, "\n");
  if (const auto base = parse_url(base_text)) {
    if (const auto url = parse_url(relative, &*base)) check_round_trip(*url);
  }

  for (const char c : welm::form_encode(text)) FUZZ_CHECK(form_safe(c));
  return 0;
}
