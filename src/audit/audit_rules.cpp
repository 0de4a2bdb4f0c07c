/*
 * Turns what a fetch brought back into a score and German reasons. Transport failures and unusable
 * URLs get one fixed reason at 90. A fetched page is checked in turn for a social-media host, an
 * error status and parked text, and each of these gives one fixed verdict. Only a page that passes
 * all three goes through weighted_reasons, whose weights are summed and capped at 95. The page is
 * lower-cased once and that copy is shared by the parked and builder checks, while the generator
 * content is read once for the builder and WordPress checks.
 */
#include "audit/audit_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "audit/audit_patterns.h"
#include "lib/host_names.h"
#include "lib/unicode_text.h"
#include "lib/url.h"

namespace welm {

namespace {

// A reason with the weight it adds to the score; the weight also orders the reasons, heaviest
// first.
struct WeightedReason {
  uint8_t weight;
  std::string text;
};

// The marker is searched for in the generator content, in the host, and in the lower-cased page
// followed by a dot.
struct Builder {
  std::string_view marker;  // lower-case
  std::string_view name;
};

// Earlier rows win when several match.
constexpr std::array<Builder, 11> builders{{
    {"jimdo", "Jimdo"},
    {"wixstatic", "Wix"},  // static.wixstatic.com
    {"wix.com website builder", "Wix"},
    {"mywebsite", "IONOS MyWebsite"},
    {"strato", "Strato-Baukasten"},
    {"webnode", "Webnode"},
    {"weebly", "Weebly"},
    {"one.com", "one.com"},
    {"site123", "SITE123"},
    {"homepage-baukasten", "Homepage-Baukasten"},
    {"beepworld", "Beepworld"},
}};

// Compared with domain_matches against the final host, so a page that ends up on one of these gets
// the social verdict before its status is looked at.
constexpr std::array<std::string_view, 4> social_domains{"facebook.com", "instagram.com", "linktr.ee", "tiktok.com"};

// Searched for in the lower-cased error chain; certificate words are tried first, so a chain that
// mentions both a certificate and DNS counts as a certificate error.
constexpr std::array<std::string_view, 8> certificate_words{
    "certif", "zertifikat", "tls", "ssl", "schannel", "handshake", "sicherheitspaket", "kommunikation herstellen"};
constexpr std::array<std::string_view, 4> name_words{"dns", "resolve", "no such host", "host ist unbekannt"};

// All six reasons together weigh 35+30+25+20+15+10 = 135, so the cap of 95 can be reached.
constexpr uint8_t max_score = 95;

SiteVerdict single(uint8_t score, std::string reason) { return {score, {std::move(reason)}}; }

// Plain substring search, so a word also counts inside a longer one.
template <size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

bool is_social_host(std::string_view host) {
  return std::any_of(social_domains.begin(), social_domains.end(),
                     [&](std::string_view domain) { return domain_matches(host, domain); });
}

// Whole text as a number, ASCII digits only (a page's other digits do not count).
template <class Int>
std::optional<Int> parse_whole(std::string_view text) {
  // from_chars refuses a leading plus, so it is dropped here; a lone "+" leaves empty text, which
  // is refused below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Refuses trailing characters and values out of range for Int, e.g. "2019x" or a year too large
  // for int32_t.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The lower-cased content of the first generator meta tag, or empty when there is none; empty
// content matches no marker and no WordPress version.
std::string generator_of(const std::string& text) {
  std::string content;
  if (!RE2::PartialMatch(text, audit_patterns::generator(), &content)) return "";
  return to_lower_unicode(content);
}

std::optional<std::string_view> builder_of(const std::string& generator, std::string_view host,
                                           const std::string& lower) {
  for (const Builder& builder : builders) {
    // In the page text the marker must be followed by a dot, as in "jimdo.", so the bare word in
    // prose does not count; the generator and host only need to contain it, e.g. host
    // "laden.jimdosite.com" gives Jimdo.
    const std::string marker_dot = std::string(builder.marker) + ".";
    if (generator.find(builder.marker) != std::string::npos || host.find(builder.marker) != std::string_view::npos ||
        lower.find(marker_dot) != std::string::npos) {
      // The first row in table order wins.
      return builder.name;
    }
  }
  return std::nullopt;
}

// The newest copyright year of the page that is not in the future.
std::optional<int32_t> newest_copyright_year(const std::string& text, int32_t current_year) {
  // FindAndConsume moves `rest` past each match, so every notice on the page is seen; group 1 is
  // the last year of a range, e.g. "© 2018 – 2021" gives 2021.
  std::optional<int32_t> newest;
  re2::StringPiece rest(text);
  re2::StringPiece year_text;
  while (RE2::FindAndConsume(&rest, audit_patterns::copyright(), &year_text)) {
    const auto year = parse_whole<int32_t>(std::string_view(year_text.data(), year_text.size()));
    // Years after `current_year` are skipped, as are digits the pattern accepts but parse_whole
    // does not (non-ASCII ones).
    if (!year || *year > current_year) continue;
    if (!newest || *year > *newest) newest = year;
  }
  return newest;
}

std::optional<std::string> old_wordpress_of(const std::string& generator) {
  std::string major;
  std::string minor;
  if (!RE2::PartialMatch(generator, audit_patterns::wordpress(), &major, &minor)) return std::nullopt;
  // Only the major version counts: "wordpress 5.9" gives "5.9", "wordpress 6.1" gives nothing, and
  // a major too large to parse gives nothing.
  const auto number = parse_whole<uint32_t>(major);
  if (!number || *number >= 6) return std::nullopt;
  return major + "." + minor;
}

// Reasons are pushed in falling weight, 35, 30, 25, 20, 15, 10, at most one of each, so there are
// never more than six.
std::vector<WeightedReason> weighted_reasons(const FetchedPage& page, const std::string& lower, int32_t current_year) {
  std::vector<WeightedReason> reasons;
  if (!RE2::PartialMatch(page.text, audit_patterns::viewport())) reasons.push_back({35, "Nicht fürs Handy gebaut"});
  if (!page.https) reasons.push_back({30, "Keine Verschlüsselung (kein https)"});
  const std::string generator = generator_of(page.text);
  if (const auto builder = builder_of(generator, page.host, lower)) {
    reasons.push_back({25, "Baukasten-Seite (" + std::string(*builder) + ")"});
  }
  if (const auto year = newest_copyright_year(page.text, current_year);
      year && static_cast<int64_t>(*year) <= static_cast<int64_t>(current_year) - 3) {
    reasons.push_back({20, "Wirkt veraltet (© " + std::to_string(*year) + ")"});
  }
  if (const auto version = old_wordpress_of(generator)) {
    reasons.push_back({15, "Veraltetes WordPress (" + *version + ")"});
  }
  // More than 4.0 s since the URL was admitted, body included; 4.04 s is shown as "4,0 s".
  if (page.elapsed_seconds > 4.0) {
    reasons.push_back({10, "Lädt langsam (" + seconds_with_comma(page.elapsed_seconds) + " s)"});
  }
  return reasons;
}

}  // namespace

std::string audit_host_of(std::string_view final_url) {
  const auto url = parse_url(final_url);
  // A final URL that does not parse gives an empty host.
  const std::string host = url ? url->host_name() : "";
  return std::string(strip_www(host));
}

std::string seconds_with_comma(double seconds) {
  std::array<char, 64> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed, 1);
  // A number too long for 64 characters in fixed notation is shown as "?".
  std::string text = error == std::errc() ? std::string(buffer.data(), end) : std::string("?");
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

SiteVerdict judge_unusable_url() { return single(90, "Website nicht erreichbar"); }

SiteVerdict judge_transport_failure(const TransportError& error, std::chrono::milliseconds total_timeout) {
  if (error.is_timeout()) {
    // Truncated to whole seconds: a 15500 ms time-out is shown as "über 15 s".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(total_timeout).count();
    return single(90, "Lädt nicht (über " + std::to_string(seconds) + " s)");
  }
  // Lower-cased so that the lower-case word lists match whatever case the error text has.
  const std::string text = to_lower_unicode(error.chain());
  if (contains_any(text, certificate_words)) return single(90, "Sicherheitswarnung im Browser (Zertifikat ungültig)");
  if (contains_any(text, name_words)) return single(90, "Domain existiert nicht mehr");
  return single(90, "Website nicht erreichbar");
}

SiteVerdict judge_fetched_page(const FetchedPage& page, int32_t current_year) {
  // The checks run in a fixed order: social host before status, status before content, so a social
  // host with a 404 is still reported as social.
  if (is_social_host(page.host)) return single(85, "Leitet nur auf Social Media weiter");
  const int status = page.status;
  if (status == 500 || status == 502 || status == 504) {
    return single(85, "Server-Fehler (" + std::to_string(status) + ")");
  }
  if (status == 404 || status == 410) return single(85, "Startseite nicht gefunden (" + std::to_string(status) + ")");
  // Any other status of 400 or above, e.g. 403 or 503, may be the check being blocked rather than
  // a broken site, so it scores only 40.
  if (status >= 400) return single(40, "Prüfung blockiert – bitte selbst ansehen");

  const std::string lower = to_lower_unicode(page.text);
  // Only pages shorter than parked_text_limit are checked, and they are checked on the lower-cased
  // copy.
  if (page.text.size() < parked_text_limit && RE2::PartialMatch(lower, audit_patterns::parked())) {
    return single(85, "Baustelle oder geparkte Domain");
  }

  auto reasons = weighted_reasons(page, lower, current_year);
  if (reasons.empty()) return single(0, "Website wirkt in Ordnung");
  // Stable, so reasons of equal weight keep the order they were pushed in.
  std::stable_sort(reasons.begin(), reasons.end(),
                   [](const WeightedReason& a, const WeightedReason& b) { return a.weight > b.weight; });
  SiteVerdict verdict;
  uint32_t sum = 0;
  for (auto& reason : reasons) {
    sum += reason.weight;
    verdict.reasons.push_back(std::move(reason.text));
  }
  // The sum of at most 135 fits in uint32_t and is capped at 95 before the narrowing cast.
  verdict.score = static_cast<uint8_t>(std::min<uint32_t>(sum, max_score));
  return verdict;
}

}  // namespace welm
