#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/audit_rules.h"
#include "lib/unicode_text.h"

namespace welm {
namespace {

using ::testing::ElementsAreArray;

constexpr int32_t this_year = 2025;

const std::string viewport_tag = R"(<meta name="viewport" content="width=device-width">)";

// A page that passes every rule: HTTPS, viewport, no builder, no old notice, fast.
FetchedPage sound_page(std::string body = "<p>Willkommen</p>") {
  // Fields in order are https, host, status, elapsed seconds and text. The viewport tag goes first
  // so that any body still passes the mobile rule.
  return {true, "baeckerei-muster.de", 200, 1.0, viewport_tag + body};
}

// Lets a case change one field of a sound page while the rest keeps passing; for example, setting
// https to false gives score 30 and that reason alone.
template <class Change>
FetchedPage sound_page_with(Change change) {
  FetchedPage page = sound_page();
  change(page);
  return page;
}

struct PageCase {
  const char* label;
  FetchedPage page;
  int score;
  std::vector<std::string> reasons;
};

void expect_verdicts(const std::vector<PageCase>& cases) {
  for (const auto& c : cases) {
    const SiteVerdict verdict = judge_fetched_page(c.page, this_year);
    EXPECT_EQ(verdict.score, c.score) << c.label;
    // ElementsAreArray checks order as well as content, so a list with the same reasons in another
    // order fails even when the score matches.
    EXPECT_THAT(verdict.reasons, ElementsAreArray(c.reasons)) << c.label;
  }
}

TEST(AuditRules, WeightedReasonsStrongestFirstAndCapped) {
  const std::string old_wordpress =
      R"(<html><meta name="generator" content="WordPress 5.8.2"><footer>© 2020 Muster</footer>)";
  // Five reasons weigh 35+30+20+15+10 = 110 and all six weigh 135; both report 95, yet every
  // reason is still listed, ordered from heaviest to lightest.
  expect_verdicts({
      {"sound page", sound_page(), 0, {"Website wirkt in Ordnung"}},
      {"five reasons, 110 capped",
       {false, "muster.de", 200, 5.0, old_wordpress},
       95,
       {"Nicht fürs Handy gebaut", "Keine Verschlüsselung (kein https)", "Wirkt veraltet (© 2020)",
        "Veraltetes WordPress (5.8)", "Lädt langsam (5,0 s)"}},
      {"all six",
       {false, "muster.jimdosite.com", 200, 7.3, old_wordpress},
       95,
       {"Nicht fürs Handy gebaut", "Keine Verschlüsselung (kein https)", "Baukasten-Seite (Jimdo)",
        "Wirkt veraltet (© 2020)", "Veraltetes WordPress (5.8)", "Lädt langsam (7,3 s)"}},
      {"plain http only", sound_page_with([](FetchedPage& p) { p.https = false; }), 30,
       {"Keine Verschlüsselung (kein https)"}},
      {"no viewport", sound_page_with([](FetchedPage& p) { p.text = "<p>Hallo</p>"; }), 35,
       {"Nicht fürs Handy gebaut"}},
      {"viewport tag over two lines, upper case",
       sound_page_with([](FetchedPage& p) { p.text = "<META\n  NAME = VIEWPORT content=x>"; }), 0,
       {"Website wirkt in Ordnung"}},
      {"viewport after a no-break space",
       sound_page_with([](FetchedPage& p) { p.text = "<meta name=\xC2\xA0\"viewport\">"; }), 0,
       {"Website wirkt in Ordnung"}},
  });
}

TEST(AuditRules, SocialRedirectAndStatusClasses) {
  const auto with_host_status = [](std::string host, int status) {
    return sound_page_with([&](FetchedPage& p) {
      p.host = host;
      p.status = status;
    });
  };
  // Social hosts score 85 with a single reason even under a 404, so the host decides before the
  // status. "notfacebook.com" stays sound, so the host must equal the domain or end in a dot
  // followed by it.
  std::vector<PageCase> cases = {
      {"facebook", with_host_status("facebook.com", 200), 85, {"Leitet nur auf Social Media weiter"}},
      {"facebook subdomain with 404", with_host_status("m.facebook.com", 404), 85,
       {"Leitet nur auf Social Media weiter"}},
      {"linktree", with_host_status("linktr.ee", 200), 85, {"Leitet nur auf Social Media weiter"}},
      {"instagram", with_host_status("instagram.com", 200), 85, {"Leitet nur auf Social Media weiter"}},
      {"tiktok", with_host_status("de.tiktok.com", 200), 85, {"Leitet nur auf Social Media weiter"}},
      {"letters of a social domain without the dot", with_host_status("notfacebook.com", 200), 0,
       {"Website wirkt in Ordnung"}},
      {"410", with_host_status("muster.de", 410), 85, {"Startseite nicht gefunden (410)"}},
      {"404", with_host_status("muster.de", 404), 85, {"Startseite nicht gefunden (404)"}},
      {"304 is below 400", with_host_status("muster.de", 304), 0, {"Website wirkt in Ordnung"}},
  };
  // Only 500, 502 and 504 count as server errors at 85 here; 501 and 503 fall into the blocked
  // class below.
  for (int status : {500, 502, 504}) {
    cases.push_back({"server error", with_host_status("muster.de", status), 85,
                     {"Server-Fehler (" + std::to_string(status) + ")"}});
  }
  // Every other status from 400 up, including 501, 503 and 599, scores 40 as a blocked check
  // rather than a broken site.
  for (int status : {400, 401, 403, 429, 501, 503, 599}) {
    cases.push_back({"blocked", with_host_status("muster.de", status), 40, {"Prüfung blockiert – bitte selbst ansehen"}});
  }
  expect_verdicts(cases);
}

TEST(AuditRules, ParkedPagesOnlyWhenShort) {
  // Builds a text of exactly total bytes by appending spaces after the phrase. total must be at
  // least the size of the tag plus the phrase, or the size_t subtraction wraps around.
  const auto padded = [](std::string phrase, size_t total) {
    std::string text = viewport_tag + phrase;
    text.append(total - text.size(), ' ');
    return sound_page_with([&](FetchedPage& p) { p.text = text; });
  };
  const std::vector<std::string> parked = {"Baustelle oder geparkte Domain"};
  // Parked phrases count only below 60,000 bytes: 59,999 scores 85 and 60,000 scores 0. Phrases
  // match in any case and with umlauts, but only as valid UTF-8.
  expect_verdicts({
      {"59,999 bytes with coming soon", padded("Coming Soon", 59'999), 85, parked},
      {"60,000 bytes with coming soon", padded("Coming Soon", 60'000), 0, {"Website wirkt in Ordnung"}},
      {"German, upper case with umlaut", sound_page("WIRD GERADE ÜBERARBEITET"), 85, parked},
      {"domain for sale", sound_page("Diese Domain ist zu verkaufen"), 85, parked},
      {"site in the making", sound_page("Unsere Website im Aufbau"), 85, parked},
      {"a 301 that was not followed", sound_page_with([](FetchedPage& p) {
         // A 301 reaches the rules only when it was not followed; since it is below 400, its body
         // is still read for parked phrases.
         p.status = 301;
         p.text = "Under Construction";
       }),
       85, parked},
      {"Latin-1 umlaut decoded as U+FFFD does not match",
       sound_page(decode_utf8_lossy("wird gerade \xFC" "berarbeitet")), 0, {"Website wirkt in Ordnung"}},
  });
}

TEST(AuditRules, SiteBuilders) {
  // Only the builder name varies in the expected reason; the name comes from the matching rule,
  // not from the page text.
  const auto builder = [](std::string name) { return std::vector<std::string>{"Baukasten-Seite (" + name + ")"}; };
  const auto generator = [](std::string content) {
    return sound_page(R"(<meta name="generator" content=")" + content + R"(">)");
  };
  const auto host = [](std::string name) { return sound_page_with([&](FetchedPage& p) { p.host = name; }); };
  expect_verdicts({
      {"builder subdomain without generator", host("meinbetrieb.jimdosite.com"), 25, builder("Jimdo")},
      {"Wix generator phrase", generator("Wix.com Website Builder"), 25, builder("Wix")},
      {"Wix static content", sound_page(R"(<img src="https://static.wixstatic.com/media/a.png">)"), 25, builder("Wix")},
      {"IONOS generator", generator("IONOS MyWebsite 8"), 25, builder("IONOS MyWebsite")},
      {"a link to the hoster with a dot", sound_page(R"(<a href="https://www.strato.de">Hosting</a>)"), 25,
       builder("Strato-Baukasten")},
      {"the hoster's name without a dot", sound_page("Gehostet bei Strato"), 0, {"Website wirkt in Ordnung"}},
      {"earlier row wins", sound_page_with([](FetchedPage& p) {
         // The host names Weebly and the text names Jimdo, yet only Jimdo is reported: one builder
         // reason at most, taken from the first matching row.
         p.host = "shop.weebly.com";
         p.text += "jimdo.";
       }),
       25, builder("Jimdo")},
      {"one.com", sound_page("Erstellt mit one.com."), 25, builder("one.com")},
      {"SITE123 generator upper case", generator("SITE123"), 25, builder("SITE123")},
      {"Webnode", host("muster.webnode.page"), 25, builder("Webnode")},
      {"Homepage-Baukasten", sound_page("homepage-baukasten.de"), 25, builder("Homepage-Baukasten")},
      {"Beepworld", host("muster.beepworld.de"), 25, builder("Beepworld")},
  });
}

TEST(AuditRules, CopyrightYearsAgainstTheCurrentYear) {
  const auto old = [](std::string year) { return std::vector<std::string>{"Wirkt veraltet (© " + year + ")"}; };
  const std::vector<std::string> sound = {"Website wirkt in Ordnung"};
  expect_verdicts({
      {"three years back", sound_page("© 2022 Muster"), 20, old("2022")},
      {"two years back", sound_page("© 2023 Muster"), 0, sound},
      {"range counts with its second year", sound_page("© 2015 – 2024"), 0, sound},
      {"old range", sound_page("Copyright 2012-2021"), 20, old("2021")},
      {"slash range and by", sound_page("copyright by 2010/2019"), 20, old("2019")},
      {"future year ignored, older decides", sound_page("&copy; 2031 … &#169;2018"), 20, old("2018")},
      {"newest counts", sound_page("© 2012 … © 2024"), 0, sound},
      {"no-break space after the sign", sound_page("©\xC2\xA0" "2019"), 20, old("2019")},
      {"other script's digits do not parse", sound_page("© 20\xD9\xA1\xD9\xA9"), 0, sound},
      {"no notice", sound_page("Seit 1998 für Sie da"), 0, sound},
  });
}

TEST(AuditRules, OldWordPress) {
  const auto generator = [](std::string content) {
    return sound_page(R"(<meta name="generator" content=")" + content + R"(">)");
  };
  const std::vector<std::string> sound = {"Website wirkt in Ordnung"};
  // Only a generator meta with name before content is read. A major version below 6 is old,
  // compared as a number so that 10.0 is new. The minor is shown as written ("4.07"), and a major
  // too large to parse gives no reason.
  expect_verdicts({
      {"major 5", generator("WordPress 5.9.3"), 15, {"Veraltetes WordPress (5.9)"}},
      {"minor as captured", generator("WordPress 4.07"), 15, {"Veraltetes WordPress (4.07)"}},
      {"major 6", generator("WordPress 6.4.1"), 0, sound},
      {"major 10", generator("WordPress 10.0"), 0, sound},
      {"no version", generator("WordPress"), 0, sound},
      {"content before name is not read",
       sound_page(R"(<meta content="WordPress 4.9" name="generator">)"), 0, sound},
      {"huge major does not parse", generator("WordPress 99999999999.1"), 0, sound},
  });
}

TEST(AuditRules, SlowPagesShowOneDecimalWithComma) {
  const auto took = [](double seconds) { return sound_page_with([&](FetchedPage& p) { p.elapsed_seconds = seconds; }); };
  // Slow means strictly above 4.0 seconds. The time is rounded to one decimal with a comma: 12.36
  // shows as "12,4 s" and 4.04 as "4,0 s".
  expect_verdicts({
      {"exactly 4.0", took(4.0), 0, {"Website wirkt in Ordnung"}},
      {"4.04", took(4.04), 10, {"Lädt langsam (4,0 s)"}},
      {"12.36", took(12.36), 10, {"Lädt langsam (12,4 s)"}},
  });
}

TEST(AuditRules, FinalHostWithoutLeadingWww) {
  EXPECT_EQ(audit_host_of("https://www.www.Muster.DE/x"), "muster.de");
  EXPECT_EQ(audit_host_of("http://wwwmuster.de/"), "wwwmuster.de");
  EXPECT_EQ(audit_host_of("http://shop.www.muster.de/"), "shop.www.muster.de");
  EXPECT_EQ(audit_host_of("kein link"), "");
}

TEST(AuditRules, TransportFailures) {
  // The real site client's total time-out, so the timeout reason reads "über 12 s".
  const auto site_timeout = site_client_settings().total_timeout;
  struct Case {
    TransportError::Kind kind;
    std::string message;
    std::vector<std::string> causes;
    std::string reason;
  };
  using K = TransportError::Kind;
  const std::string cert = "Sicherheitswarnung im Browser (Zertifikat ungültig)";
  // Every failure scores 90. Certificate words in the causes, in any case, decide over the kind
  // and message: a "dns error" whose cause says "certificate" still warns of the certificate. An
  // unknown-host cause gives the vanished-domain reason even for kind other.
  const Case cases[] = {
      {K::timeout, "operation timed out", {"SSL handshake timed out"}, "Lädt nicht (über 12 s)"},
      {K::tls, "error trying to connect: tls handshake failed", {"SSL peer certificate was not OK"}, cert},
      {K::other, "Fehler", {"Das ZERTIFIKAT ist abgelaufen"}, cert},
      {K::other, "error sending request", {"Es konnte keine Kommunikation hergestellt werden"},
       "Website nicht erreichbar"},
      {K::other, "Fehler", {"SCHANNEL: Kommunikation herstellen fehlgeschlagen"}, cert},
      {K::resolve, "error trying to connect: dns error", {"Could not resolve host"}, "Domain existiert nicht mehr"},
      {K::other, "Fehler", {"Der HOST IST UNBEKANNT."}, "Domain existiert nicht mehr"},
      {K::other, "dns error", {"certificate"}, cert},
      {K::connect, "error trying to connect", {"Couldn't connect to server"}, "Website nicht erreichbar"},
      {K::redirects, "error following redirect: too many redirects", {}, "Website nicht erreichbar"},
  };
  for (const auto& c : cases) {
    const SiteVerdict verdict = judge_transport_failure({c.kind, c.message, c.causes}, site_timeout);
    EXPECT_EQ(verdict.score, 90) << c.message;
    EXPECT_THAT(verdict.reasons, ElementsAreArray({c.reason})) << c.message;
  }
  // The limit is shown in whole seconds rounded down: 1500 ms reads "über 1 s".
  EXPECT_EQ(judge_transport_failure({K::timeout, "x", {}}, std::chrono::milliseconds(1500)).reasons.front(),
            "Lädt nicht (über 1 s)");
}

}  // namespace
}  // namespace welm
