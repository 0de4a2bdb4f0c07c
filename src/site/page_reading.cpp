/*
 * Reads one page's markup into a SiteAnalysis with fixed patterns, each list capped. extract_page
 * first makes a copy with script, style, noscript and svg elements blanked out, or keeps the
 * markup itself when none occur. It then calls the readers in turn: meta tags and link targets
 * read the full markup, headings, navigation and paragraphs read the script-free text, and
 * read_page_details gets both. The outer scans take whole matches only, and each reader's callback
 * returns false once the lists it fills are full, so the rest of a long page is not searched.
 */
#include "site/page_reading.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "lib/unicode_text.h"
#include "site/bounded_list.h"
#include "site/link_resolution.h"
#include "site/page_details.h"
#include "site/site_page_patterns.h"
#include "site/tag_attributes.h"
#include "site/text_cleanup.h"

namespace welm::site {

namespace {

// Caps of the record's lists: each is passed to push_unique and also decides when its scan ends.
constexpr size_t max_headings = 16;
constexpr size_t max_nav = 14;
constexpr size_t max_texts = 12;
constexpr size_t max_colors = 6;
constexpr size_t max_images = 12;
constexpr size_t max_socials = 6;
constexpr size_t max_phones = 3;
constexpr size_t max_emails = 3;
// The length a kept paragraph is cut to by first_chars.
constexpr size_t paragraph_chars = 420;

// Tested in this order, as substrings of the whole href.
constexpr std::array<std::string_view, 6> social_domains{"facebook.com", "instagram.com", "tiktok.com",
                                                         "youtube.com",  "linkedin.com",  "xing.com"};

// Lower-casing leaves at least one byte of each character, which is at most
// four bytes: a kind longer than four times the longest one looked for is
// none of them, and is not lower-cased.
constexpr size_t longest_meta_kind_bytes = 4 * std::string_view("og:description").size();

// The kind comes from name, else property, and is compared lower-cased, so "OG:Image" counts too;
// an empty or missing content is read as an empty text.
void read_meta_tags(std::string_view markup, const Url& page, SiteAnalysis& record) {
  for_each_whole_match(meta_re(), markup, [&](const Match& match) {
    // The three lists this reader fills: once the description is set and images and colours are
    // full, no later meta tag can add anything.
    if (!record.description.empty() && record.images.size() >= max_images && record.colors.size() >= max_colors) {
      return false;  // nothing more to take
    }
    const TagAttributes attributes(match.whole(), {"name", "property", "content"});
    std::optional<std::string_view> kind = attributes["name"];
    if (!kind) kind = attributes["property"];
    // With "og:description" at 14 bytes, the limit is 56 bytes; a 57-byte kind is skipped before
    // any lower-casing.
    if (!kind || kind->size() > longest_meta_kind_bytes) return true;
    const std::string lowered = to_lower_unicode(*kind);
    const std::string_view content = attributes["content"].value_or(std::string_view());
    if (lowered == "og:image") {
      // An og:image link that resolve_link cannot resolve against the page is dropped.
      if (auto address = resolve_link(page, content)) push_unique(record.images, std::move(*address), max_images);
    } else if (lowered == "description" || lowered == "og:description") {
      // Only the first description tag, plain or og, is kept; later ones are ignored.
      if (record.description.empty()) record.description = clean_text(content);
    } else if (lowered == "theme-color") {
      push_unique(record.colors, to_lower_unicode(content), max_colors);
    }
    return true;
  });
}

// Keeps cleaned h1 to h3 texts of 3 to 139 bytes and ends the scan once 16 are held.
void read_headings(std::string_view script_free, SiteAnalysis& record) {
  for_each_whole_match(heading_re(), script_free, [&](const Match& match) {
    std::string text = clean_text(inner_markup(match.whole()));
    if (text.size() >= 3 && text.size() <= 139) push_unique(record.headings, std::move(text), max_headings);
    return record.headings.size() < max_headings;
  });
}

// has_room is shared by both scans: when the inner anchor scan stops for a full list, the outer
// nav scan returns the same false and stops as well.
void read_navigation(std::string_view script_free, SiteAnalysis& record) {
  const auto has_room = [&] { return record.nav.size() < max_nav; };
  for_each_whole_match(nav_re(), script_free, [&](const Match& nav) {
    for_each_match(anchor_re(), inner_markup(nav.whole()), [&](const Match& link) {
      // The inner scan runs with all groups, so group 2, the anchor's link text, is captured.
      std::string text = clean_text(*link.group(2));
      if (text.size() >= 2 && text.size() <= 39) push_unique(record.nav, std::move(text), max_nav);
      return has_room();
    });
    return has_room();
  });
}

// Keeps cleaned paragraphs of at least 51 bytes, cut to paragraph_chars before push_unique, so
// duplicates are compared on the cut text.
void read_paragraphs(std::string_view script_free, SiteAnalysis& record) {
  for_each_whole_match(paragraph_re(), script_free, [&](const Match& match) {
    const std::string text = clean_text(inner_markup(match.whole()));
    if (text.size() >= 51) push_unique(record.texts, std::string(first_chars(text, paragraph_chars)), max_texts);
    return record.texts.size() < max_texts;
  });
}

void read_link_targets(std::string_view markup, SiteAnalysis& record) {
  for_each_whole_match(anchor_re(), markup, [&](const Match& link) {
    // Only a link that holds one of the texts looked for can give an entry:
    // the href of the others is not read.
    const std::string_view whole = link.whole();
    // Cheap test on the whole anchor before any capture pass; a phrase found only in the link text
    // still passes here, but then matches nothing below and adds no entry.
    if (whole.find("tel:") == std::string_view::npos && whole.find("mailto:") == std::string_view::npos &&
        std::none_of(social_domains.begin(), social_domains.end(),
                     [&](std::string_view domain) { return whole.find(domain) != std::string_view::npos; })) {
      return true;
    }
    const Match match = with_groups(anchor_re(), markup, link);
    if (!match.group(1)) return true;
    const std::string_view href = trim_white_space(*match.group(1));
    if (href.starts_with("tel:")) {
      // "tel: +49 30 1234" gives "+49 30 1234": the prefix is dropped and both ends trimmed.
      push_unique(record.phones, std::string(trim_white_space(href.substr(4))), max_phones);
    } else if (href.starts_with("mailto:")) {
      const std::string_view rest = href.substr(7);
      push_unique(record.emails, std::string(rest.substr(0, rest.find('?'))), max_emails);
    } else {
      // The href is stored whole and at most once, whichever domain matched first.
      for (const std::string_view domain : social_domains) {
        if (href.find(domain) != std::string_view::npos) {
          push_unique(record.socials, std::string(href), max_socials);
          break;
        }
      }
    }
    // The scan goes on while any one of the three lists still has room.
    return record.phones.size() < max_phones || record.emails.size() < max_emails ||
           record.socials.size() < max_socials;
  });
}

}  // namespace

SiteAnalysis extract_page(std::string_view markup, const Url& page) {
  SiteAnalysis record;
  record.url = page.href();
  // Without a script, style, noscript or svg element the markup itself is read.
  const std::optional<std::string> replaced = replace_any_with_space(script_re(), markup);
  const std::string_view script_free = replaced ? std::string_view(*replaced) : markup;
  // The title comes from the full markup, the first title element only, without a capture pass.
  if (const auto title = first_match(title_re(), markup, Groups::whole_only)) {
    record.title = clean_text(inner_markup(title->whole()));
  }
  // Readers run in this order on one record; read_page_details comes last with both texts.
  read_meta_tags(markup, page, record);
  read_headings(script_free, record);
  read_navigation(script_free, record);
  read_paragraphs(script_free, record);
  read_link_targets(markup, record);
  read_page_details(markup, script_free, page, record);
  return record;
}

}  // namespace welm::site
