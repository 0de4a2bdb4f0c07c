#include "site/page_details.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "lib/host_names.h"
#include "lib/unicode_text.h"
#include "site/bounded_list.h"
#include "site/link_resolution.h"
#include "site/page_patterns.h"
#include "site/tag_attributes.h"
#include "site/text_cleanup.h"

namespace welm::site {

namespace {

constexpr size_t max_images = 12;
constexpr size_t max_phones = 3;
constexpr size_t hours_chars = 260;

bool on_own_site(const std::string& address, std::string_view page_host) {
  const auto parsed = parse_url(address);
  if (!parsed || !parsed->host || parsed->host->empty()) return false;
  const std::string_view host = strip_www(*parsed->host);
  return domain_matches(host, page_host);
}

void read_images(std::string_view markup, const Url& page, SiteAnalysis& record) {
  const std::string page_host_text = page.host_name();
  const std::string_view page_host = strip_www(page_host_text);
  for_each_whole_match(img_re(), markup, [&](const Match& match) {
    const bool images_full = record.images.size() >= max_images;
    // With the list full, only a logo is still looked for; with both found, nothing.
    if (images_full && !record.logo.empty()) return false;
    const AttributeMap attributes = tag_attrs(match.whole());
    const std::string* source = attribute(attributes, "src");
    if (!source) source = attribute(attributes, "data-src");
    if (!source || source->empty() || source->starts_with("data:")) return true;
    const std::string* alt = attribute(attributes, "alt");
    const std::string* css_class = attribute(attributes, "class");
    const std::string probe =
        to_lower_unicode(*source + " " + (alt ? *alt : std::string()) + " " + (css_class ? *css_class : std::string()));
    const bool logo = record.logo.empty() && probe.find("logo") != std::string::npos;
    if (images_full && !logo) return true;
    auto resolved = resolve_link(page, *source);
    if (!resolved) return true;
    if (logo) {
      record.logo = std::move(*resolved);
      return true;
    }
    if (probe.find("icon") != std::string::npos || probe.find("pixel") != std::string::npos ||
        source->ends_with(".gif")) {
      return true;
    }
    if (!on_own_site(*resolved, page_host)) return true;
    push_unique(record.images, std::move(*resolved), max_images);
    return true;
  });
  if (!record.logo.empty()) std::erase(record.images, record.logo);
}

void drop_footer_texts(SiteAnalysis& record) {
  std::erase_if(record.texts, [](const std::string& text) {
    const std::string lowered = to_lower_unicode(text);
    return lowered.find("\xC2\xA9") != std::string::npos || lowered.find("copyright") != std::string::npos ||
           lowered.find("cookie") != std::string::npos;
  });
}

void read_hours(std::string_view page_text, SiteAnalysis& record) {
  const auto word = first_match(hours_re(), page_text);
  if (!word) return;
  std::string_view window = first_chars(page_text.substr(word->begin(page_text)), hours_chars);
  const size_t word_length = word->whole().size();
  if (const auto footer = first_match(footer_re(), window.substr(word_length))) {
    window = window.substr(0, word_length + footer->begin(window.substr(word_length)));
  }
  record.hours = std::string(trim_white_space(window));
}

// How often `word` (a space, letters, a space) occurs in the text with one
// space put before and one behind it, each search going on behind the last
// find. The padded text is not built: the page text may be megabytes long.
size_t count_padded(std::string_view text, std::string_view word) {
  const size_t length = word.size();
  if (text.size() < length) {  // room for one at most
    return (" " + std::string(text) + " ").find(word) == std::string::npos ? 0 : 1;
  }
  // memmem, since std::string_view::find stops at every space of the text.
  const auto find_from = [&](size_t at) -> size_t {
    if (at >= text.size()) return std::string_view::npos;
    const void* found = memmem(text.data() + at, text.size() - at, word.data(), length);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
  };
  size_t count = 0;
  size_t next = 0;  // where the search goes on, in the padded text
  if (text.starts_with(word.substr(1))) {  // using the space before
    ++count;
    next = length;
  }
  // Finds inside the text stand one byte further on in the padded text.
  for (size_t at = find_from(next == 0 ? 0 : next - 1); at != std::string_view::npos; at = find_from(at + length)) {
    ++count;
    next = at + 1 + length;
  }
  const size_t last = text.size() + 2 - length;  // a find using the space behind
  if (last >= next && text.ends_with(word.substr(0, length - 1))) ++count;
  return count;
}

std::string address_form_of(std::string_view page_text) {
  const std::string lowered = to_lower_unicode(page_text);
  size_t formal = 0;
  for (const std::string_view word : {" sie ", " ihr ", " ihnen "}) formal += count_padded(lowered, word);
  size_t informal = 0;
  for (const std::string_view word : {" du ", " dich ", " dein ", " euch "}) informal += count_padded(lowered, word);
  if (formal + informal < 2) return "";
  return informal > formal ? "du" : "Sie";
}

}  // namespace

void read_page_details(std::string_view markup, std::string_view script_free, const Url& page,
                       SiteAnalysis& record) {
  read_images(markup, page, record);
  drop_footer_texts(record);
  const std::string page_text = clean_text(script_free);
  read_hours(page_text, record);
  if (record.phones.empty()) {
    if (const auto number = find_phone(page_text)) {
      push_unique(record.phones, std::string(trim_white_space(*number)), max_phones);
    }
  }
  record.address_form = address_form_of(page_text);
}

}  // namespace welm::site
