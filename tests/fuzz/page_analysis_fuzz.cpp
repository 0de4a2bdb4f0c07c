// The whole analysis of a page body: the page read, its style blocks and the
// linked style sheets searched for colours and fonts. Input: the page's
// markup, then after a line "@@sheets@@" the text that each linked sheet brings.
#include "fuzz_support.h"
#include "lib/unicode_text.h"
#include "site/site_analysis_command.h"
#include "site/style_sheets.h"
#include "site_record_checks.h"

namespace {

const welm::Url& page_address() {
  static const welm::Url page = *welm::parse_url("https://friseur-beispiel.de/");
  return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = welm::fuzz::input_text(data, size);
  const size_t separator = text.find("\n@@sheets@@\n");
  // Bodies reach the analysis decoded, as valid UTF-8.
  const std::string markup = welm::decode_utf8_lossy(text.substr(0, separator));
  const std::string sheets_text =
      separator == std::string_view::npos ? std::string() : welm::decode_utf8_lossy(text.substr(separator + 12));

  const auto read_sheets = [&sheets_text](const std::vector<std::string>& sheets, std::string& style_text) {
    FUZZ_CHECK(sheets.size() <= welm::site::max_sheets);
    for (const std::string& sheet : sheets) {
      welm::fuzz::check_address(sheet);
      style_text.append(welm::first_chars(sheets_text, welm::site::sheet_chars));
    }
  };
  welm::fuzz::check_site_record(welm::site::analyze_page(markup, page_address(), read_sheets));
  return 0;
}
