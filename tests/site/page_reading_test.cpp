/*
 * Feeds markup straight to extract_page against one fixed page address and checks each field of
 * the resulting SiteAnalysis, mostly through tables of markup and expected values. List caps are
 * probed by writing more items than a list holds. One test reads the thread's match counter around
 * each call to show that a scan stops once its list is full. A randomised test checks
 * detail::probe_holds against lower-casing the three joined image parts.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib/unicode_text.h"
#include "site/page_details.h"
#include "site/page_reading.h"
#include "site/site_page_patterns.h"

namespace welm::site {
namespace {

using Strings = std::vector<std::string>;

SiteAnalysis read(const std::string& markup, const std::string& address = "https://www.example.de/seite/") {
  const auto page = parse_url(address);
  EXPECT_TRUE(page);
  return extract_page(markup, *page);
}

// Multi-byte pieces make byte and character length differ: 70 two-byte characters are 140 bytes,
// which lets a test tell which of the two a limit counts.
std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A name of letters only for each number: digits in a page's text could make a phone number.
std::string letters(size_t number) {
  // Base 26 with 'a' as zero, most significant letter first: 0 gives "a", 25 gives "z", 26 gives
  // "ba" and 300 gives "lo"; only 0 begins with 'a', so distinct numbers give distinct names.
  std::string name;
  do {
    name.insert(name.begin(), static_cast<char>('a' + number % 26));
    number /= 26;
  } while (number != 0);
  return name;
}

// Once a list is full the rest of the page cannot change it, and its scan
// stops: a page with 300 more items of the kind reads to the same record
// with at most one match found more (the image and meta scans look at the
// next tag before they find nothing left to take). Each page first fills the
// link lists, so that the scan of all links stops before the items that follow.
TEST(PageReading, ScansStopWhenTheirListIsFull) {
  // Three tel, three mailto and six social links fill the phone, email and social lists, whose
  // caps of 3, 3 and 6 the contact link test shows.
  const std::string links = std::string("<a href='tel:0621 1'>T</a><a href='tel:0621 2'>T</a><a href='tel:0621 3'>T</a>") +
                            "<a href='mailto:a@b.de'>M</a><a href='mailto:b@b.de'>M</a><a href='mailto:c@b.de'>M</a>" +
                            "<a href='https://facebook.com/a'>F</a><a href='https://instagram.com/a'>I</a>"
                            "<a href='https://tiktok.com/a'>T</a><a href='https://youtube.com/a'>Y</a>"
                            "<a href='https://linkedin.com/a'>L</a><a href='https://xing.com/a'>X</a>";
  struct Case {
    const char* kind;
    size_t to_fill;  // items that fill the list
    std::string (*item)(size_t);
    std::string before;  // what else the list needs to be full
  };
  // Each count is the cap of its list: 16 headings, 14 navigation links, 12 paragraphs, 12 images.
  // The meta case adds a description and six theme colours, the colour cap, beside its 12 og:image
  // tags, and links need no items because the shared prefix already fills them.
  const Case cases[] = {
      {"headings", 16, [](size_t n) { return "<h2>Kopf " + letters(n) + "</h2>"; }, ""},
      {"navigation", 14, [](size_t n) { return "<nav><a href='/" + letters(n) + "'>Seite " + letters(n) + "</a></nav>"; },
       ""},
      {"paragraphs", 12,
       [](size_t n) { return "<p>Ein Absatz " + letters(n) + ", lang genug, um als Text der Seite zu gelten.</p>"; },
       ""},
      {"images", 12, [](size_t n) { return "<img src='/bild/" + letters(n) + ".jpg'>"; },
       "<img src='/logo.png' alt='Logo'>"},
      {"links", 0, [](size_t n) { return "<a href='mailto:" + letters(n) + "@b.de'>M</a>"; }, ""},
      {"meta tags", 12, [](size_t n) { return "<meta property='og:image' content='/" + letters(n) + ".jpg'>"; },
       "<meta name='description' content='Beschreibung'><meta name='theme-color' content='#a00'>"
       "<meta name='theme-color' content='#b00'><meta name='theme-color' content='#c00'>"
       "<meta name='theme-color' content='#d00'><meta name='theme-color' content='#e00'>"
       "<meta name='theme-color' content='#f00'>"},
  };
  for (const auto& c : cases) {
    std::string full = links + c.before;
    for (size_t n = 0; n < c.to_fill; ++n) full += c.item(n);
    std::string longer = full;
    // The extra items take the numbers after the filling ones, so each is new and would change the
    // record if it were taken.
    for (size_t n = c.to_fill; n < c.to_fill + 300; ++n) longer += c.item(n);

    // The difference between counter readings is the number of matches made by the one extraction
    // between them.
    const size_t start = matches_found_on_this_thread();
    const SiteAnalysis filled = read(full);
    const size_t found_in_full = matches_found_on_this_thread() - start;
    const SiteAnalysis read_longer = read(longer);
    const size_t found_in_longer = matches_found_on_this_thread() - start - found_in_full;

    // Equal JSON shows the extra items were dropped; the match count shows the scan did not run
    // through them.
    EXPECT_EQ(to_json(read_longer), to_json(filled)) << c.kind;
    EXPECT_LE(found_in_longer, found_in_full + 1) << c.kind << ": the scan went on past its full list";
  }
}

TEST(PageReading, EmptyPageSetsOnlyTheAddress) {
  // The expected dump also fixes the key order and that every list is written as [] and every text
  // as "" when nothing is found.
  const SiteAnalysis a = read("");
  EXPECT_EQ(a.url, "https://www.example.de/seite/");
  EXPECT_EQ(to_json(a).dump(),
            "{\"url\":\"https://www.example.de/seite/\",\"title\":\"\",\"description\":\"\",\"headings\":[],"
            "\"nav\":[],\"texts\":[],\"colors\":[],\"fonts\":[],\"logo\":\"\",\"images\":[],\"socials\":[],"
            "\"phones\":[],\"emails\":[],\"hours\":\"\",\"address_form\":\"\",\"error\":\"\"}");
}

TEST(PageReading, TitleAndMetaTags) {
  struct Case {
    const char* label;
    std::string markup;
    std::string title;
    std::string description;
    Strings images;
    Strings colors;
  };
  // Only the first title counts even when its text is blank, and one inside svg can be that first;
  // the name attribute decides a meta tag's kind, so name='author' hides an og:image property;
  // og:image with data: content or no content is dropped, while empty content gives the page
  // address.
  const Case cases[] = {
      {"no title", "<p>x</p>", "", "", {}, {}},
      {"first title only, even when empty", "<title> <b></b> </title><title>Zweiter</title>", "", "", {}, {}},
      {"svg title counts", "<svg><title>Icon</title></svg><title>Seite</title>", "Icon", "", {}, {}},
      {"title cleaned", "<TITLE>B&auml;cker\n M\xC3\xBCller</TITLE>", "B\xC3\xA4" "cker M\xC3\xBCller", "", {}, {}},
      {"name kind is lower-cased", "<meta name='Description' content=' Frisch &amp; gut '>", "", "Frisch & gut", {}, {}},
      {"kind with a trailing space", "<meta name='description ' content='Nein'>", "", "", {}, {}},
      {"og:description first", "<meta property='og:description' content='A'><meta name='description' content='B'>",
       "", "A", {}, {}},
      {"empty first description", "<meta name='description' content=''><meta name='description' content='B'>", "",
       "B", {}, {}},
      {"name beats property", "<meta name='author' property='og:image' content='/a.jpg'>", "", "", {}, {}},
      {"og:image relative, data, empty, missing",
       "<meta property='og:image' content='/bilder/a.jpg'><meta property='og:image' content='data:x'>"
       "<meta property='og:image' content=''><meta property='og:image'>",
       "", "", {"https://www.example.de/bilder/a.jpg", "https://www.example.de/seite/"}, {}},
      {"theme colours lower-cased, no repeats",
       "<meta name='theme-color' content='#AABBCC'><meta name='theme-color' content='#aabbcc'>"
       "<meta name='theme-color' content='Red'>",
       "", "", {}, {"#aabbcc", "red"}},
  };
  for (const auto& c : cases) {
    const SiteAnalysis a = read(c.markup);
    EXPECT_EQ(a.title, c.title) << c.label;
    EXPECT_EQ(a.description, c.description) << c.label;
    EXPECT_EQ(a.images, c.images) << c.label;
    EXPECT_EQ(a.colors, c.colors) << c.label;
  }
  std::string seven;
  for (int i = 1; i <= 7; ++i) seven += "<meta name='theme-color' content='c" + std::to_string(i) + "'>";
  // Seven distinct theme colours give six: the colour list holds at most six.
  EXPECT_EQ(read(seven).colors.size(), 6u);
}

TEST(PageReading, HeadingsWithTheirLengthsAndLimit) {
  // "ab" and the 140 y's fall outside the length limits; the 70 two-byte characters, 140 bytes,
  // are dropped as the y's are; h4 is not read, "ABC" is dropped after "abc", and the h1 inside
  // the script is not read.
  const SiteAnalysis a = read("<h1>ab</h1><h2>abc</h2><h3>" + std::string(139, 'x') + "</h3><h1>" +
                              std::string(140, 'y') + "</h1><h2>" + repeat("\xC3\xA4", 70) +
                              "</h2><h4>Vier</h4><h2>ABC</h2><script><h1>Skript</h1></script>");
  EXPECT_EQ(a.headings, (Strings{"abc", std::string(139, 'x')}));
  std::string many;
  for (int i = 0; i < 20; ++i) many += "<h2>Titel " + std::to_string(i) + "</h2>";
  const SiteAnalysis b = read(many);
  // Twenty headings give the first sixteen in page order.
  ASSERT_EQ(b.headings.size(), 16u);
  EXPECT_EQ(b.headings.back(), "Titel 15");
}

TEST(PageReading, NavigationLinks) {
  std::string nav = "<nav><a href='/'>A</a><a href='/b'>Bad</a><a href='/c'>" + std::string(40, 'c') +
                    "</a><a href='/d'>" + std::string(39, 'd') + "</a><a href='/e'><img src='x.png'></a></nav>"
                    "<a href='/f'>Au\xC3\x9F" "en</a><navbar><a href='/g'>Leiste</a></nav>";
  // "A" is too short and the 40 c's too long while "Bad" and the 39 d's stay; a link holding only
  // an image gives no text, a link outside nav is not read, and a navbar tag closed by </nav>
  // still counts.
  EXPECT_EQ(read(nav).nav, (Strings{"Bad", std::string(39, 'd'), "Leiste"}));
  std::string many = "<nav>";
  for (int i = 0; i < 20; ++i) many += "<a href='/" + std::to_string(i) + "'>Punkt " + std::to_string(i) + "</a>";
  EXPECT_EQ(read(many + "</nav>").nav.size(), 14u);
}

TEST(PageReading, ParagraphsCutAndFiltered) {
  const std::string fifty(50, 'a');
  const std::string fifty_one(51, 'b');
  const std::string long_text = repeat("\xC3\xA4", 420) + "Ende";
  const SiteAnalysis a =
      read("<p>" + fifty + "</p><p>" + fifty_one + "</p><p>" + long_text + "</p><p>" + repeat("\xC3\xA4", 420) +
           "anders</p><p>" + std::string(60, 'c') + " \xC2\xA9 2024</p><p>Wir nutzen COOKIES " +
           std::string(50, 'd') + "</p>");
  EXPECT_EQ(a.texts, (Strings{fifty_one, repeat("\xC3\xA4", 420)}));
  std::string many;
  for (int i = 0; i < 15; ++i) many += "<p>" + std::string(60, static_cast<char>('a' + i)) + "</p>";
  many += "<p>" + std::string(55, 'z') + " copyright</p>";
  // Fifteen long paragraphs give twelve, the paragraph cap.
  EXPECT_EQ(read(many).texts.size(), 12u);
  std::string with_notices;
  // Paragraphs 0, 4 and 8 carry "Cookie", so three of twelve drop out and nine stay.
  for (int i = 0; i < 12; ++i) {
    with_notices += "<p>" + std::string(60, static_cast<char>('a' + i)) + (i % 4 == 0 ? " Cookie" : "") + "</p>";
  }
  EXPECT_EQ(read(with_notices).texts.size(), 9u);
}

TEST(PageReading, PhoneMailAndSocialLinks) {
  const SiteAnalysis a = read(
      "<a href='tel:  0621 / 12 34  '>T</a><a href='tel:'>leer</a><a href='TEL:0999'>x</a>"
      "<a href=' mailto:info@example.de?subject=Hallo '>M</a><a href='mailto:'>m</a><a href='MAILTO:a@b.de'>m</a>"
      "<a href='mailto:a@b.de,c@d.de'>m</a>"
      "<a href='https://www.facebook.com/baecker'>F</a><a href='https://FACEBOOK.COM/x'>f</a>"
      "<a href='/teilen?u=instagram.com/x'>I</a><a href='https://mastodon.social/@x'>m</a>"
      "<a href='tel:facebook.com'>t</a><p>Tel. 0621 999999</p>");
  // The tel value is trimmed at both ends but keeps its inner spaces; an empty tel and "TEL:" give
  // nothing, "tel:facebook.com" is a phone and not a social link, and the number in the paragraph
  // is not added.
  EXPECT_EQ(a.phones, (Strings{"0621 / 12 34", "facebook.com"}));
  // The leading blank and the query are cut from the first mailto, the empty one and "MAILTO:"
  // give nothing, and a comma list of two addresses stays whole.
  EXPECT_EQ(a.emails, (Strings{"info@example.de", "a@b.de,c@d.de"}));
  // A social host counts anywhere in the address, so the sharing link on the site counts, but
  // "FACEBOOK.COM" in capitals and mastodon do not.
  EXPECT_EQ(a.socials, (Strings{"https://www.facebook.com/baecker", "/teilen?u=instagram.com/x"}));
  std::string many;
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i);
    many += "<a href='tel:0" + n + "'>t</a><a href='mailto:" + n + "@x.de'>m</a><a href='https://xing.com/" + n +
            "'>x</a>";
  }
  const SiteAnalysis b = read(many);
  // Eight of each give the caps: three phones, three emails, six social links.
  EXPECT_EQ(b.phones.size(), 3u);
  EXPECT_EQ(b.emails.size(), 3u);
  EXPECT_EQ(b.socials.size(), 6u);
}

TEST(PageReading, PhoneFromTheText) {
  struct Case {
    std::string markup;
    Strings phones;
  };
  // Only the first number in the text is taken; in the second case the digits right after a letter
  // are passed over, and the number after Telefon keeps its no-break spaces only as plain spaces.
  // Script text is not read, and a leading plus and hyphen stay while the closing full stop goes.
  const Case cases[] = {
      {"<p>Ruf an: 0621 123456 oder 0621 654321</p>", {"0621 123456"}},
      {"<p>Stra\xC3\x9F" "e 10 \xC3\x9F" "0621 12345, Telefon\xC2\xA0" "0621\xC2\xA0" "777888</p>",
       {"0621 777888"}},
      {"<script>var t='0621 111111';</script><p>keine Nummer</p>", {}},
      {"<p>Fon +49 621 1234-56.</p>", {"+49 621 1234-56"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.markup).phones, c.phones) << c.markup;
}

TEST(PageReading, ImagesAndLogo) {
  const SiteAnalysis a = read(
      "<meta property='og:image' content='https://cdn.other.com/share.jpg'>"
      "<img src='/a.jpg'><img src='' data-src='/leer.jpg'><img data-src='/spaet.jpg'>"
      "<img src='data:image/png;base64,x'><img src='DATA:image/png,x'>"
      "<img src='/Logo-klein.gif' alt='Firma'><img src='/b.gif'><img src='/c.GIF'><img src='/d.gif?v=1'>"
      "<img src='/e.png' class='Icon'><img src='/f.png' alt='tracking PIXEL'>"
      "<img src='https://example.de/g.png'><img src='https://shop.example.de/h.png'>"
      "<img src='https://badexample.de/i.png'><img src='https://other.com/j.png'>"
      "<img src='/Logo-klein.gif' class='logo'><noscript><img src='/k.png'></noscript>"
      "<img src=/unquoted.png>");
  // The logo is the first image whose source, alt text or class holds "logo" in any capitals; it
  // leaves the image list, and the second copy with class logo adds nothing.
  EXPECT_EQ(a.logo, "https://www.example.de/Logo-klein.gif");
  // The share image from another host stays first. An empty src does not fall back to data-src,
  // data: sources go in any capitals, "/b.gif" goes while "/c.GIF" and "/d.gif?v=1" stay, "Icon"
  // and "PIXEL" drop an image, other hosts than example.de and its subdomains go, noscript images
  // count and an unquoted src is not read.
  EXPECT_EQ(a.images, (Strings{"https://cdn.other.com/share.jpg", "https://www.example.de/a.jpg",
                               "https://www.example.de/spaet.jpg", "https://www.example.de/c.GIF",
                               "https://www.example.de/d.gif?v=1", "https://example.de/g.png",
                               "https://shop.example.de/h.png", "https://www.example.de/k.png"}));

  // The logo leaves the list also as a share image; the same address in other capitals stays.
  const SiteAnalysis og = read("<meta property='og:image' content='/MARKE.png'><meta property='og:image' "
                               "content='/marke.png'><meta property='og:image' content='/bild.png'>"
                               "<img src='/marke.png' alt='Firmenlogo'><img src='/bild.png' class='site-logo'>");
  // The first img with "logo" in its probe wins over the later class site-logo; "/MARKE.png" stays
  // while "/marke.png" leaves the list, so the logo is removed by exact address.
  EXPECT_EQ(og.logo, "https://www.example.de/marke.png");
  EXPECT_EQ(og.images, (Strings{"https://www.example.de/MARKE.png", "https://www.example.de/bild.png"}));
  const SiteAnalysis same = read("<meta property='og:image' content='/marke.png'><img src='/marke.png' alt='Logo'>");
  EXPECT_TRUE(same.images.empty());

  std::string many;
  for (int i = 0; i < 20; ++i) many += "<img src='/" + std::to_string(i) + ".jpg'>";
  const SiteAnalysis full = read(many + "<img src='/spaet-logo.svg'>");
  EXPECT_EQ(full.images.size(), 12u);
  // The logo comes after twelve images fill the list and is still found, so the logo scan goes on
  // past a full image list.
  EXPECT_EQ(full.logo, "https://www.example.de/spaet-logo.svg");
  EXPECT_TRUE(read("<p>ohne Bilder</p>").logo.empty());
}

TEST(PageReading, OpeningHours) {
  struct Case {
    std::string markup;
    std::string hours;
  };
  // 15 characters of the word and a space, then 49 pieces of 5 fill the window, the last a space.
  const std::string long_tail = repeat("Mo12 ", 100);
  std::string window = "\xC3\x96" "FFNUNGSZEITEN " + repeat("Mo12 ", 49);
  // The expected hours do not keep the space that ends the 260-character window.
  window.pop_back();
  // The first case ends before the footer's text, "oeffnungszeiten" is not the word sought, the
  // word run into "Kontakt" is cut after itself, and a colon with what follows stays.
  const Case cases[] = {
      {"<h2>\xC3\x96" "ffnungszeiten</h2><p>Mo\xE2\x80\x93" "Fr 8\xE2\x80\x93" "18 Uhr</p><footer>Kontakt</footer>",
       "\xC3\x96" "ffnungszeiten Mo\xE2\x80\x93" "Fr 8\xE2\x80\x93" "18 Uhr"},
      {"<p>\xC3\x96" "FFNUNGSZEITEN " + long_tail + "</p>",
       window},
      {"<p>oeffnungszeiten Mo-Fr</p>", ""},
      {"<nav><a href='/z'>\xC3\x96" "ffnungszeiten</a><a href='/i'>Impressum</a></nav><p>Mo-Fr</p>",
       "\xC3\x96" "ffnungszeiten"},
      {"<p>\xC3\x96" "ffnungszeitenKontakt</p>", "\xC3\x96" "ffnungszeiten"},
      {"<p>\xC3\x96" "ffnungszeiten: Sa 9-12 Uhr</p>", "\xC3\x96" "ffnungszeiten: Sa 9-12 Uhr"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.markup).hours, c.hours) << c.markup;
}

TEST(PageReading, FormOfAddress) {
  struct Case {
    std::string text;
    std::string form;
  };
  // In these cases a lone formal "Sie" gives no form, lower-case "sie" never counts as formal, and
  // "DU" in capitals counts as informal.
  const Case cases[] = {
      {"Wir beraten Sie gern.", ""},
      {"Sie finden uns hier, rufen Sie an", "Sie"},
      {"Sie und Ihr Team, du und dich", "Sie"},
      {"Ihnen zeigen wir, was du und dein Rad braucht", "du"},
      {"Kommen Sie heute, DU bist dran", "Sie"},
      {"Sie, Sie.", ""},
      {"sie sie", ""},
      {"DU schaffst das, sagt euch", "du"},
  };
  for (const auto& c : cases) EXPECT_EQ(read("<p>" + c.text + "</p>").address_form, c.form) << c.text;
}

// The words of an image's probe text are found in its source, alt text and
// class themselves as in the three joined and lower-cased: with capitals,
// with the characters whose lower case is or holds an ASCII letter (the
// Kelvin sign, the dotted capital I), with broken bytes, and across the parts.
TEST(PageReading, ImageProbeWordsFoundInTheParts) {
  const std::string_view pieces[] = {"l", "L", "o", "O", "g", "G", "i", "I", "c", "C", "n", "N", "p", "P", "x", "X",
                                     "e", "E", "\xC4\xB0", "\xE2\x84\xAA", "\xC5\xBF", "\xFF", "\xC3", " ", "-",
                                     "logo", "ICON", "piXel"};
  // A fixed seed gives the same 30,000 rounds on every run, so a failing round comes back with the
  // same parts.
  std::mt19937 random(37);
  // Each part holds 0 to 5 pieces, so empty parts and probe words assembled from single letters,
  // such as "lo" and "go", both occur.
  const auto part = [&] {
    std::string text;
    for (int count = static_cast<int>(random() % 6); count > 0; --count) text += pieces[random() % std::size(pieces)];
    return text;
  };
  for (int round = 0; round < 30000; ++round) {
    const std::string source = part(), alt = part(), css_class = part();
    // The reference answer: the three parts joined by spaces and lower-cased as one text.
    const std::string probe = to_lower_unicode(source + " " + alt + " " + css_class);
    for (const std::string_view word : {"logo", "icon", "pixel"}) {
      // ASSERT ends the test at the first disagreement and prints its three parts and word.
      ASSERT_EQ(detail::probe_holds(source, alt, css_class, word), probe.find(word) != std::string::npos)
          << source << "|" << alt << "|" << css_class << " " << word;
    }
  }
}

}  // namespace
}  // namespace welm::site
