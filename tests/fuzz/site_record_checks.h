/*
 * Every text field and list entry in the record must be valid UTF-8, and each list has its own
 * upper bound on entries. Image and logo addresses must parse as URLs that report is_http, and
 * only two forms of address are allowed. The final dump uses nlohmann's strict handler, which
 * throws on invalid UTF-8, so a bad byte anywhere fails the fuzz run.
 */
#pragma once
// The bounds every website analysis keeps, whatever the page held.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lib/url.h"
#include "site/site_analysis.h"

namespace welm::fuzz {

// Counts code points, not bytes: each byte that is not a continuation byte (10xxxxxx) starts a
// character, so "Bä" (three bytes) counts 2.
inline size_t char_count(std::string_view text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// `most` is the highest allowed number of entries; an empty list passes the count check.
inline void check_texts(const std::vector<std::string>& texts, size_t most) {
  FUZZ_CHECK(texts.size() <= most);
  for (const std::string& text : texts) FUZZ_CHECK(is_valid_utf8(text));
}

// The address passes only if parse_url accepts it and the parsed URL reports is_http.
inline void check_address(const std::string& address) {
  const auto url = parse_url(address);
  FUZZ_CHECK(url && url->is_http());
}

inline void check_site_record(const site::SiteAnalysis& record) {
  for (const std::string* text : {&record.url, &record.title, &record.description, &record.logo, &record.hours,
                                  &record.address_form, &record.error}) {
    FUZZ_CHECK(is_valid_utf8(*text));
  }
  check_texts(record.headings, 16);
  check_texts(record.nav, 14);
  check_texts(record.texts, 12);
  for (const std::string& text : record.texts) FUZZ_CHECK(char_count(text) <= 420);
  check_texts(record.colors, 6);
  check_texts(record.fonts, 4);
  check_texts(record.images, 12);
  for (const std::string& image : record.images) check_address(image);
  if (!record.logo.empty()) check_address(record.logo);
  check_texts(record.socials, 6);
  check_texts(record.phones, 3);
  check_texts(record.emails, 3);
  FUZZ_CHECK(char_count(record.hours) <= 260);
  // An empty address form means none was found.
  FUZZ_CHECK(record.address_form.empty() || record.address_form == "Sie" || record.address_form == "du");
  // The page stores the record with the lead; the data file takes valid UTF-8 only.
  (void)site::to_json(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

}  // namespace welm::fuzz
