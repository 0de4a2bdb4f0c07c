#include "lib/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace welm {
namespace {

struct ParseCase {
  const char* input;
  const char* base;      // nullptr: parsed on its own
  const char* expected;  // the serialisation; nullptr: invalid
};

constexpr const char* page_address = "http://a.de/b/c?q#f";

TEST(UrlParse, StandardExamplesTable) {
  const ParseCase cases[] = {
      // Scheme and host normalisation, default ports, dot segments.
      {"https://EXAMPLE.com:443/a/../b", nullptr, "https://example.com/b"},
      {"HTTP://A.DE", nullptr, "http://a.de/"},
      {"http://a.de:0080/", nullptr, "http://a.de/"},
      {"ftp://a.de:21/", nullptr, "ftp://a.de/"},
      {"wss://a.de:443/", nullptr, "wss://a.de/"},
      {"https://a.de:80/", nullptr, "https://a.de:80/"},
      {"http://a.de:65535/", nullptr, "http://a.de:65535/"},
      {"http://a.de:/", nullptr, "http://a.de/"},
      {"HTTP://A.DE/%2e%2E/x/%2E/y", nullptr, "http://a.de/x/y"},
      {"http://a.de/x/..", nullptr, "http://a.de/"},
      {"http://a.de/x/.", nullptr, "http://a.de/x/"},
      {"http://a.de/a/b/../../../c", nullptr, "http://a.de/c"},
      // Trimming, tabs and newlines, backslashes.
      {"  http://a.de/\t x ", nullptr, "http://a.de/%20x"},
      {"\x01 https://a.de/\n\rp\x1f", nullptr, "https://a.de/p"},
      {"ht\ttp://a\n.de/", nullptr, "http://a.de/"},
      {"http:\\\\a.de\\b\\c", nullptr, "http://a.de/b/c"},
      {"http:a.de/x", nullptr, "http://a.de/x"},
      {"http:///a.de/x", nullptr, "http://a.de/x"},
      // Domains: UTS #46, percent-decoding, forbidden code points.
      {"http://faß.ExAmPlE/", nullptr, "http://xn--fa-hia.example/"},
      {"https://Bäcker-Müller.de/", nullptr, "https://xn--bcker-mller-l8a23a.de/"},
      {"http://XN--FA-HIA.example/", nullptr, "http://xn--fa-hia.example/"},
      {"http://example%2Ecom/", nullptr, "http://example.com/"},
      {"http://%41.com/", nullptr, "http://a.com/"},
      {"http://a.de./", nullptr, "http://a.de./"},
      {"http://a_b.de/", nullptr, "http://a_b.de/"},
      {"http://xn--/", nullptr, nullptr},
      {"http://example^example/", nullptr, nullptr},
      {"http://a b/", nullptr, nullptr},
      {"http://a%20b/", nullptr, nullptr},
      {"http://a%25b/", nullptr, nullptr},
      {"http://a<b/", nullptr, nullptr},
      {"http://\xC2\xAD/", nullptr, nullptr},  // a soft hyphen maps to nothing: empty host
      {"http://a\xFF.de/", nullptr, nullptr},  // broken UTF-8 becomes U+FFFD, not a host
      // IPv4: decimal, hex, octal, short forms, the "ends in a number" rule.
      {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
      {"http://0/", nullptr, "http://0.0.0.0/"},
      {"http://%30/", nullptr, "http://0.0.0.0/"},
      {"http://0x/", nullptr, "http://0.0.0.0/"},
      {"http://0xffffffff/", nullptr, "http://255.255.255.255/"},
      {"http://4294967295/", nullptr, "http://255.255.255.255/"},
      {"http://0300.0250.1.1/", nullptr, "http://192.168.1.1/"},
      {"http://192.168.257/", nullptr, "http://192.168.1.1/"},
      {"http://1.2.3.4./", nullptr, "http://1.2.3.4/"},
      {"http://1.2.3.09/", nullptr, nullptr},
      {"http://09/", nullptr, nullptr},
      {"http://4294967296/", nullptr, nullptr},
      {"http://192.168.0.257/", nullptr, nullptr},
      {"http://999.1.1.1/", nullptr, nullptr},
      {"http://1.2.3.4.5/", nullptr, nullptr},
      {"http://1..2/", nullptr, nullptr},
      {"http://example.255/", nullptr, nullptr},
      {"http://99999999999999999999999/", nullptr, nullptr},
      {"http://1.2.3.a/", nullptr, "http://1.2.3.a/"},
      // IPv6 parsing and compressed serialisation.
      {"http://[::1]:80/", nullptr, "http://[::1]/"},
      {"http://[0:0::1]/", nullptr, "http://[::1]/"},
      {"http://[0:0:0:0:0:0:0:0]/", nullptr, "http://[::]/"},
      {"http://[1:0:0:2::3:0]/", nullptr, "http://[1::2:0:0:3:0]/"},
      {"http://[1:2:3:4:5:6:7:8]/", nullptr, "http://[1:2:3:4:5:6:7:8]/"},
      {"http://[1:0:0:0:5:0:0:8]/", nullptr, "http://[1::5:0:0:8]/"},
      {"http://[::127.0.0.1]/", nullptr, "http://[::7f00:1]/"},
      {"http://[::FFFF:192.168.1.1]:8080/", nullptr, "http://[::ffff:c0a8:101]:8080/"},
      {"http://[::1", nullptr, nullptr},
      {"http://[0:0::1%5D/", nullptr, nullptr},
      {"http://[0:0::%31]/", nullptr, nullptr},
      {"http://[::1::2]/", nullptr, nullptr},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, nullptr},
      {"http://[1:2:3:4:5:6:7]/", nullptr, nullptr},
      {"http://[g::]/", nullptr, nullptr},
      {"http://[:1]/", nullptr, nullptr},
      {"http://[1:]/", nullptr, nullptr},
      {"http://[12345::]/", nullptr, nullptr},
      {"http://[::1.2.3]/", nullptr, nullptr},
      {"http://[::01.2.3.4]/", nullptr, nullptr},
      {"http://[::256.2.3.4]/", nullptr, nullptr},
      {"http://[1:2:3:4:5:6:7:1.2.3.4]/", nullptr, nullptr},
      // Credentials and ports.
      {"https://user:pa ss@h/", nullptr, "https://user:pa%20ss@h/"},
      {"http://a@b@c/", nullptr, "http://a%40b@c/"},
      {"http://:@a.de/", nullptr, "http://a.de/"},
      {"http://u:p:q@a.de/", nullptr, "http://u:p%3Aq@a.de/"},
      {"http://user@/", nullptr, nullptr},
      {"http://@/www.example.com", nullptr, nullptr},
      {"http://a.de:99999/", nullptr, nullptr},
      {"http://a.de:65536/", nullptr, nullptr},
      {"http://a.de:999999999999999999999999999999/", nullptr, nullptr},
      {"http://a.de:8x/", nullptr, nullptr},
      {"http://a.de:-1/", nullptr, nullptr},
      // Percent-encode sets of path, query and fragment.
      {"http://a.de/ä?ä#ä", nullptr, "http://a.de/%C3%A4?%C3%A4#%C3%A4"},
      {"http://a.de/<>\"`{}^|%?'<> #`<> ", nullptr, "http://a.de/%3C%3E%22%60%7B%7D%5E|%?%27%3C%3E%20#%60%3C%3E"},
      {"foo://a/?'", nullptr, "foo://a/?'"},
      {"http://a.de/%zz%2F", nullptr, "http://a.de/%zz%2F"},
      // Non-special schemes: opaque hosts and paths.
      {"mailto:a@b.de", nullptr, "mailto:a@b.de"},
      {"MailTo:A@B.de?subject=Hallo Welt", nullptr, "mailto:A@B.de?subject=Hallo%20Welt"},
      {"mailto:a b ?x", nullptr, "mailto:a b%20?x"},
      {"tel:+49 30 1234", nullptr, "tel:+49 30 1234"},
      {"javascript:alert(1)", nullptr, "javascript:alert(1)"},
      {"sc://ñ.X/", nullptr, "sc://%C3%B1.X/"},
      {"sc://H%41/x/../y", nullptr, "sc://H%41/y"},
      {"sc://a b/", nullptr, nullptr},
      {"sc://[::1]/", nullptr, "sc://[::1]/"},
      {"sc://", nullptr, "sc://"},
      {"sc:/a/../../b", nullptr, "sc:/b"},
      {"web+demo:/.//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
      {"web+demo:/path/..//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
      // File URLs.
      {"file:///C|/x", nullptr, "file:///C:/x"},
      {"file:C|/x", nullptr, "file:///C:/x"},
      {"file://localhost/etc", nullptr, "file:///etc"},
      {"file://Server/share", nullptr, "file://server/share"},
      {"file:\\\\\\a", nullptr, "file:///a"},
      // Relative references against a page.
      {"../c?x#y", page_address, "http://a.de/c?x#y"},
      {"//other.org/p", page_address, "http://other.org/p"},
      {"\\\\other\\p", page_address, "http://other/p"},
      {"?q2", page_address, "http://a.de/b/c?q2"},
      {"#g", page_address, "http://a.de/b/c?q#g"},
      {"", page_address, "http://a.de/b/c?q"},
      {"  ", page_address, "http://a.de/b/c?q"},
      {"/x", page_address, "http://a.de/x"},
      {"d", page_address, "http://a.de/b/d"},
      {".", page_address, "http://a.de/b/"},
      {"..", page_address, "http://a.de/"},
      {"../../../../x", page_address, "http://a.de/x"},
      {"%2e%2E/x", page_address, "http://a.de/x"},
      {"%", page_address, "http://a.de/b/%"},
      {"http:x", page_address, "http://a.de/b/x"},
      {"https:x", page_address, "https://x/"},
      {"https://Other.DE", page_address, "https://other.de/"},
      {"mailto:x", page_address, "mailto:x"},
      {"//", page_address, nullptr},
      {"//a b/", page_address, nullptr},
      {"#f", "mailto:a@b", "mailto:a@b#f"},
      {"x", "mailto:a@b", nullptr},
      {"c", "foo://h/a/b", "foo://h/a/c"},
      {"..", "file:///C:/a/b", "file:///C:/"},
      {"../../..", "file:///C:/a/b", "file:///C:/"},
      {"/x", "file:///C:/a", "file:///C:/x"},
      {"D|/y", "file:///C:/a", "file:///D:/y"},
      // Nothing to parse, or nothing but a scheme.
      {"", nullptr, nullptr},
      {"%", nullptr, nullptr},
      {"a.de/x", nullptr, nullptr},
      {"http://", nullptr, nullptr},
      {"http:", nullptr, nullptr},
      {"https://:443", nullptr, nullptr},
      {"http://?x", nullptr, nullptr},
      {"http://#x", nullptr, nullptr},
      {"://a.de/", nullptr, nullptr},
  };
  for (const ParseCase& c : cases) {
    std::optional<Url> base;
    if (c.base != nullptr) {
      base = parse_url(c.base);
      ASSERT_TRUE(base) << c.base;
    }
    const auto url = parse_url(c.input, base ? &*base : nullptr);
    if (c.expected == nullptr) {
      EXPECT_FALSE(url) << "'" << c.input << "' parsed as " << url->href();
    } else {
      ASSERT_TRUE(url) << "'" << c.input << "' against " << (c.base ? c.base : "(none)");
      EXPECT_EQ(url->href(), c.expected) << "'" << c.input << "'";
      // A serialisation parses back to itself.
      const auto again = parse_url(url->href());
      ASSERT_TRUE(again) << url->href();
      EXPECT_EQ(again->href(), url->href());
    }
  }
}

TEST(UrlParse, PartsHostNameAndOrigin) {
  const auto url = parse_url("HTTPS://Kunde:Geheim@WWW.Bäckerei.DE:8443/a%2Fb?x=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "Kunde");
  EXPECT_EQ(url->password, "Geheim");
  EXPECT_EQ(url->host_name(), "www.xn--bckerei-5wa.de");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/a%2Fb");
  EXPECT_EQ(url->query, "x=1");
  EXPECT_EQ(url->fragment, "top");
  EXPECT_TRUE(url->is_http());
  EXPECT_EQ(url->origin(), "https://www.xn--bckerei-5wa.de:8443");

  const auto mail = parse_url("mailto:info@a.de");
  ASSERT_TRUE(mail);
  EXPECT_TRUE(mail->opaque_path);
  EXPECT_EQ(mail->path, "info@a.de");
  EXPECT_FALSE(mail->host);
  EXPECT_EQ(mail->host_name(), "");
  EXPECT_EQ(mail->origin(), "null");

  const struct {
    const char* input;
    const char* origin;
  } origins[] = {
      {"http://a.de:80/x", "http://a.de"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"ws://a.de:81/", "ws://a.de:81"},
      {"file:///etc/hosts", "null"},
      {"foo://a.de/", "null"},
      {"blob:https://a.de:444/uuid", "https://a.de:444"},
      {"blob:foo://a.de/uuid", "null"},
  };
  for (const auto& o : origins) {
    const auto parsed = parse_url(o.input);
    ASSERT_TRUE(parsed) << o.input;
    EXPECT_EQ(parsed->origin(), o.origin) << o.input;
  }
}

// Parts of many kilobytes, which the parser reserves at once and reads in
// place, parse as short ones do, and a URL given up serialises to the same
// text as one that is kept.
TEST(UrlParse, LongPartsTable) {
  const auto base = parse_url("https://www.example.de/a/b?x#y");
  ASSERT_TRUE(base);
  const std::string run(10000, 'x');
  const std::string spaced = run + " " + run;
  const std::string encoded = run + "%20" + run;
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {run, "https://www.example.de/a/" + run},
      {"/" + run + "/./" + run + "/../c", "https://www.example.de/" + run + "/c"},
      {"\\" + run, "https://www.example.de/" + run},
      {"//" + run, "https://" + run + "/"},
      {"?" + spaced + "'", "https://www.example.de/a/b?" + encoded + "%27"},
      {"#" + spaced, "https://www.example.de/a/b?x#" + encoded},
      {"/p?" + run + "#" + spaced, "https://www.example.de/p?" + run + "#" + encoded},
      {"\t" + run + "\n" + run, "https://www.example.de/a/" + run + run},
      {run + ":" + spaced, run + ":" + spaced},
      {run + "://h/" + spaced, run + "://h/" + encoded},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.input, &*base);
    ASSERT_TRUE(url) << c.input.substr(0, 40);
    const std::string kept = url->href();
    EXPECT_TRUE(kept == c.expected) << c.input.substr(0, 40) << " gave " << kept.substr(0, 60);
    EXPECT_TRUE(std::move(*url).href() == kept) << c.input.substr(0, 40);
  }
}

// Outside text of any shape gives a URL or nothing, never a crash or a hang,
// and whatever parses serialises to a text that parses back to itself.
TEST(UrlParse, PiecesInAnyCombinationNeverBreakTheParser) {
  const std::vector<std::string> pieces = {
      "",   "http:", "HTTPS:", "file:", "sc:", "//", "\\\\", "/", "\\", "a.de", "[::1", "]", "[", "@", ":",
      ":8", "%",     "%2e",    "..",    ".",   "?",  "#",    " ", "\t", "ä",    "C|", "0x1.2", std::string(1, '\0'),
      "\xFF", "xn--", "::",
  };
  const auto base = parse_url(page_address);
  ASSERT_TRUE(base);
  for (const auto& a : pieces) {
    for (const auto& b : pieces) {
      for (const auto& c : pieces) {
        const std::string input = a + b + c;
        for (const Url* against : {static_cast<const Url*>(nullptr), &*base}) {
          const auto url = parse_url(input, against);
          if (!url) continue;
          const auto again = parse_url(url->href());
          ASSERT_TRUE(again) << "'" << input << "' -> '" << url->href() << "'";
          EXPECT_EQ(again->href(), url->href()) << "'" << input << "'";
        }
      }
    }
  }
}

TEST(FormEncode, BytesAndPairsTable) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a b&c=ä", "a+b%26c%3D%C3%A4"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"~!'()+/%", "%7E%21%27%28%29%2B%2F%25"},
      {"Köln, Hbf", "K%C3%B6ln%2C+Hbf"},
      {"\n\t", "%0A%09"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(form_encode(c.text), c.expected) << c.text;

  EXPECT_EQ(form_encode({{"data", "[out:json];"}, {"x y", ""}}), "data=%5Bout%3Ajson%5D%3B&x+y=");
  EXPECT_EQ(form_encode(std::vector<std::pair<std::string, std::string>>{}), "");
  EXPECT_EQ(form_encode({{"", ""}, {"", ""}}), "=&=");
}

}  // namespace
}  // namespace welm
