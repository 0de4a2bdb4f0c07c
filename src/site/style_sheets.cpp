#include "site/style_sheets.h"

#include <utility>

#include "lib/unicode_text.h"
#include "site/link_resolution.h"
#include "site/site_fetch.h"
#include "site/site_page_patterns.h"
#include "site/tag_attributes.h"

namespace welm::site {

std::vector<std::string_view> first_style_pieces(std::string_view markup) {
  std::vector<std::string_view> pieces;
  for_each_whole_match(style_block_re(), markup, [&](const Match& match) {
    if (!pieces.empty()) pieces.push_back("\n");
    pieces.push_back(inner_markup(match.whole()));
  });
  pieces.push_back(markup);
  return pieces;
}

std::string first_style_text(std::string& markup, std::span<const std::string_view> pieces) {
  if (pieces.size() == 1) return std::move(markup);
  size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  // Reserved whole: grown by appending, the text of a page that is one large
  // style block would pass through a buffer twice its size.
  std::string text;
  text.reserve(size);
  for (const std::string_view piece : pieces) text.append(piece);
  // Assigning an empty string would keep the buffer: it is swapped out.
  std::string().swap(markup);
  return text;
}

std::vector<std::string> stylesheet_links(std::string_view markup, const Url& page) {
  // The Google Fonts host without its last label, then the icon fonts.
  const std::string_view google = google_fonts_host.substr(0, google_fonts_host.rfind('.'));
  std::vector<std::string> sheets;
  Matches matches(stylesheet_re(), markup, Groups::whole_only);
  while (sheets.size() < max_sheets) {
    const auto match = matches.next();
    if (!match) break;
    const auto href = TagAttributes(match->whole(), {"href"})["href"];
    if (!href) continue;
    auto address = resolve_link(page, *href);
    if (!address) continue;
    if (address->find(google) != std::string::npos || address->find("font-awesome") != std::string::npos ||
        address->find("fontawesome") != std::string::npos) {
      continue;
    }
    sheets.push_back(std::move(*address));
  }
  return sheets;
}

void append_sheets(const HttpClient& client, const std::vector<std::string>& sheets, std::string& style_text) {
  for (const auto& address : sheets) {
    // libcurl takes no longer address (CURL_MAX_INPUT_LENGTH): such a sheet
    // fails before any request, here without the copies that trying makes.
    if (address.size() > longest_sent_address) continue;
    const auto fetched = fetch_site_text(client, address, {sheet_byte_cap, Oversize::cut, false});
    if (!fetched || !fetched->text) continue;
    style_text.append(first_chars(*fetched->text, sheet_chars));
  }
}

}  // namespace welm::site
