#include "site/page_details.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "lib/ascii_text.h"
#include "lib/host_names.h"
#include "lib/unicode_text.h"
#include "site/bounded_list.h"
#include "site/link_resolution.h"
#include "site/site_page_patterns.h"
#include "site/tag_attributes.h"
#include "site/text_cleanup.h"

namespace welm::site {

namespace {

constexpr size_t max_images = 12;
constexpr size_t max_phones = 3;
constexpr size_t hours_chars = 260;

// What an image source leads to: its address, when it is one, and whether
// that lies on the page's own site.
struct ImageAddress {
  std::optional<std::string> address;
  bool on_own_site = false;
};

ImageAddress resolve_image(const Url& page, std::string_view source, std::string_view page_host) {
  auto url = resolve_link_url(page, source);
  if (!url) return {};
  const bool own = url->host && !url->host->empty() && domain_matches(strip_www(*url->host), page_host);
  return {std::move(*url).href(), own};
}

// An address longer than this is not kept for a repeat of its source: it
// would stand in memory twice, beside its place in the record.
constexpr size_t max_kept_address = 4096;

void read_images(std::string_view markup, const Url& page, SiteAnalysis& record) {
  const std::string page_host_text = page.host_name();
  const std::string_view page_host = strip_www(page_host_text);
  // A page may name one source over and over (a spacer, a placeholder): the
  // last source is resolved once.
  std::string_view last_source;  // empty: none kept
  ImageAddress last_image;
  for_each_whole_match(img_re(), markup, [&](const Match& match) {
    const bool images_full = record.images.size() >= max_images;
    // With the list full, only a logo is still looked for; with both found, nothing.
    if (images_full && !record.logo.empty()) return false;
    const TagAttributes attributes(match.whole(), {"src", "data-src", "alt", "class"});
    std::optional<std::string_view> source = attributes["src"];
    if (!source) source = attributes["data-src"];
    if (!source || source->empty() || source->starts_with("data:")) return true;
    const std::string_view alt = attributes["alt"].value_or(std::string_view());
    const std::string_view css_class = attributes["class"].value_or(std::string_view());
    const auto probe_holds = [&](std::string_view word) { return detail::probe_holds(*source, alt, css_class, word); };
    const bool logo = record.logo.empty() && probe_holds("logo");
    if (images_full && !logo) return true;
    ImageAddress image = *source == last_source ? last_image : resolve_image(page, *source, page_host);
    if (!image.address || image.address->size() <= max_kept_address) {
      last_source = *source;
      last_image = image;
    } else {
      last_source = {};
    }
    if (!image.address) return true;
    if (logo) {
      record.logo = std::move(*image.address);
      return true;
    }
    if (probe_holds("icon") || probe_holds("pixel") || source->ends_with(".gif")) return true;
    if (!image.on_own_site) return true;
    push_unique(record.images, std::move(*image.address), max_images);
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

// The words of address are counted in the lower-cased page text with one
// space put before and one behind it, each search going on behind its last
// find. Neither copy is built, the page text may be megabytes long: the
// words are looked for in the page text itself, ASCII letters compared
// without case. That finds the same, since no other character lower-cases to
// a space or to a letter of these words, but for the dotted capital I, which
// gives an i followed by a combining dot, and none of the words ends in i.
std::string address_form_of(std::string_view page_text) {
  struct Word {
    std::string_view text;
    bool formal;
    size_t next = 0;  // where its search goes on, in the padded text
  };
  Word words[] = {{" sie ", true},  {" ihr ", true},  {" ihnen ", true}, {" du ", false},
                  {" dich ", false}, {" dein ", false}, {" euch ", false}};
  const size_t length = page_text.size();
  const auto padded = [&](size_t at) {
    const char c = at == 0 || at == length + 1 ? ' ' : page_text[at - 1];
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  size_t formal = 0;
  size_t informal = 0;
  // Every find begins at a space: `at` is one of the padded text.
  const auto look_at = [&](size_t at) {
    for (Word& word : words) {
      if (at < word.next || at + word.text.size() > length + 2) continue;
      size_t same = 1;
      while (same < word.text.size() && padded(at + same) == word.text[same]) ++same;
      if (same < word.text.size()) continue;
      ++(word.formal ? formal : informal);
      word.next = at + word.text.size();
    }
  };
  look_at(0);
  const char* const begin = page_text.data();
  const char* const end = begin + length;
  for (const char* space = begin; space != end;) {
    space = static_cast<const char*>(std::memchr(space, ' ', static_cast<size_t>(end - space)));
    if (!space) break;
    look_at(static_cast<size_t>(space - begin) + 1);
    ++space;
  }
  if (formal + informal < 2) return "";
  return informal > formal ? "du" : "Sie";
}

}  // namespace

namespace detail {
bool probe_holds(std::string_view source, std::string_view alt, std::string_view css_class, std::string_view word) {
  // Lower-casing gives an ASCII letter only for an ASCII letter, the Kelvin
  // sign (k) and the dotted capital I (an i before a combining dot), so the
  // words, which hold no k and do not end in i, are found in the parts
  // themselves with ASCII letters compared without case.
  const auto holds = [&](std::string_view text) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
             return to_lower_ascii(a) == b;
           }) != text.end();
  };
  return holds(source) || holds(alt) || holds(css_class);
}
}  // namespace detail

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
