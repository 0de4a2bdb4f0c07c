#include "site/site_analysis_command.h"

#include <string>
#include <utility>
#include <vector>

#include "lib/url.h"
#include "site/bounded_list.h"
#include "site/color_font_ranking.h"
#include "site/page_reading.h"
#include "site/site_fetch.h"
#include "site/style_sheets.h"

namespace welm {

namespace site {

namespace {

constexpr size_t max_colors = 6;
constexpr size_t max_colors_second_pass = 4;
constexpr size_t few_colors = 2;  // at most this many call for the second pass

SiteAnalysis failed(std::string url, std::string error) {
  SiteAnalysis record;
  record.url = std::move(url);
  record.error = std::move(error);
  return record;
}

}  // namespace

SiteAnalysis analyze_site(const HttpClient& client, std::string_view address_text) {
  const auto page = parse_url(address_text);
  if (!page) return failed("", invalid_address_text);

  auto response = fetch_site_text(client, page->href(), {page_byte_cap, Oversize::unreadable, true});
  if (!response) return failed(std::string(address_text), unreachable_text);
  if (response->status < 200 || response->status > 299) {
    return failed(std::string(address_text), "Seite antwortet mit " + std::to_string(response->status));
  }
  std::string markup = std::move(response->text).value_or(std::string());
  return analyze_page(std::move(markup), *page, [&client](const std::vector<std::string>& sheets, std::string& style_text) {
    append_sheets(client, sheets, style_text);
  });
}

SiteAnalysis analyze_page(std::string markup, const Url& page, const SheetReader& read_sheets) {
  SiteAnalysis record = extract_page(markup, page);

  // The first colour pass reads the first style text in its pieces: counted
  // before that text is built, the counts never stand beside it.
  const std::vector<std::string_view> first_style = first_style_pieces(markup);
  for (auto& color : collect_design(first_style)) push_unique(record.colors, std::move(color), max_colors);

  const std::vector<std::string> sheets = stylesheet_links(markup, page);
  std::string style_text = first_style_text(markup, first_style);
  read_sheets(sheets, style_text);
  if (record.colors.size() <= few_colors) {
    for (auto& color : collect_design(style_text)) push_unique(record.colors, std::move(color), max_colors_second_pass);
  }
  record.fonts = collect_fonts(style_text);
  return record;
}

}  // namespace site

void command_analyze_site(const Call& call) {
  const auto client = call.http_client(&AppState::site_client);
  if (!client) return;
  const auto url = call.arg_string("url");
  if (!url) return;
  // The record's texts move into the answer's tree, let go before the answer goes on.
  call.resolve_large(site::to_json(site::analyze_site(*client, *url)));
}

}  // namespace welm
