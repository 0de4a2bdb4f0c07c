#include "site/text_cleanup.h"

#include <array>
#include <utility>

#include "lib/unicode_text.h"
#include "site/page_patterns.h"

namespace welm::site {

namespace {

// In this order; every row sees what the rows before it decoded.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> entities{{
    {"&nbsp;", " "},
    {"&amp;", "&"},
    {"&quot;", "\""},
    {"&#39;", "'"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&auml;", "\xC3\xA4"},
    {"&ouml;", "\xC3\xB6"},
    {"&uuml;", "\xC3\xBC"},
    {"&Auml;", "\xC3\x84"},
    {"&Ouml;", "\xC3\x96"},
    {"&Uuml;", "\xC3\x9C"},
    {"&szlig;", "\xC3\x9F"},
}};

void replace_every(std::string& text, std::string_view what, std::string_view with) {
  size_t at = text.find(what);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (; at != std::string::npos; at = text.find(what, copied)) {
    out.append(text, copied, at - copied);
    out.append(with);
    copied = at + what.size();
  }
  out.append(text, copied);
  text = std::move(out);
}

}  // namespace

std::string clean_text(std::string_view fragment) {
  std::string text = replace_with_space(tag_re(), fragment);
  for (const auto& [entity, character] : entities) replace_every(text, entity, character);
  text = replace_with_space(space_re(), text);
  return std::string(trim_white_space(text));
}

}  // namespace welm::site
