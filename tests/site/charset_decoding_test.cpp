/*
 * Tests the decoding of fetched bodies into UTF-8 text: which charset a Content-Type names, how
 * labels map to encodings, and what each encoding's decoder gives for good and broken bytes. Many
 * expectations are not written by hand but rebuilt from the pinned index files, which index_file
 * reads apart from the code under test, turned into text with utf8 and mapped. The test then
 * compares them with what decode_body gives. Loops that check thousands of inputs report through
 * one Mismatches each, so a wrong table fails once with a few examples rather than thousands of
 * times.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "site/charset_decoding.h"

namespace welm::site {
namespace {

// U+FFFD in UTF-8, the text each expected decoding error is compared with.
const std::string replacement = "\xEF\xBF\xBD";

// Encodes one code point by its length class: below 0x80 one byte, below 0x800 two, below 0x10000
// three, else four. For example 0x20AC gives E2 82 AC. No check rejects surrogates or values past
// U+10FFFF.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Builds raw bytes from ints, so NUL and high bytes can be written without a string literal ending
// at an embedded zero; each value is cut to a char.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int value : values) out += static_cast<char>(value);
  return out;
}

// Wraps the label in a Content-Type, so every test through here also goes through the charset
// parameter parsing.
std::string decode(const std::string& body, const std::string& label) {
  return decode_body(body, "text/html; charset=" + label);
}

// The code points of one index file of the pinned package, read here on
// their own so that the tables built from them are checked against the source.
std::vector<char32_t> index_file(const std::string& name) {
  std::ifstream in(std::string(WELM_ENCODING_INDEX_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<char32_t> values;
  const std::string content = text.str();
  bool inside = false;
  // Digits before the first '[' are skipped. After it, each maximal run of decimal digits becomes
  // one value, so "[128, 129]" gives {128, 129}.
  for (size_t at = 0; at < content.size(); ++at) {
    if (content[at] == '[') inside = true;
    if (!inside || !std::isdigit(static_cast<unsigned char>(content[at]))) continue;
    size_t end = at;
    while (end < content.size() && std::isdigit(static_cast<unsigned char>(content[end]))) ++end;
    values.push_back(static_cast<char32_t>(std::stoul(content.substr(at, end - at))));
    // end - 1, so that the loop's ++at lands on the first byte after the digits.
    at = end - 1;
  }
  return values;
}

// Index value as text: the code point, or U+FFFD where the index has none.
std::string mapped(const std::vector<char32_t>& index, long pointer) {
  // A pointer outside the index, or an entry of 0, gives the empty string; callers turn that into
  // U+FFFD themselves, through or_error or the want.empty() checks.
  if (pointer < 0 || static_cast<size_t>(pointer) >= index.size() || index[pointer] == 0) return "";
  return utf8(index[pointer]);
}

// Mismatches of a generated comparison, shown a few at a time.
class Mismatches {
 public:
  explicit Mismatches(std::string label) : label_(std::move(label)) {}
  // One EXPECT_EQ at destruction, so each Mismatches reports at most one failure, when it goes out
  // of scope at the end of its loop or test.
  ~Mismatches() { EXPECT_EQ(count_, 0) << label_ << ": " << shown_; }
  void check(const std::string& input, const std::string& got, const std::string& want) {
    if (got == want) return;
    // Every mismatch is counted, but only the first five are kept for the message.
    if (++count_ <= 5) shown_ += "\n  " + hex(input) + " gave \"" + got + "\", not \"" + want + "\"";
  }

 private:
  static std::string hex(const std::string& input) {
    std::string out;
    for (const char c : input) {
      char piece[4];
      // Each byte as two hex digits and a space; the four chars of piece hold those three and the
      // terminating NUL.
      std::snprintf(piece, sizeof piece, "%02X ", static_cast<unsigned char>(c));
      out += piece;
    }
    return out;
  }
  std::string label_;
  std::string shown_;
  int count_ = 0;
};

// The charset is the parameter of the Content-Type read as a MIME type; the
// full parser has its own table in the MIME type test.
TEST(CharsetDecoding, CharsetParameterOfContentType) {
  // The table expects the first charset parameter to win, no charset where spaces stand around
  // '=', and an unclosed quote to run to the end. With headers joined by ", ", only a text/html
  // one counts.
  const struct {
    std::string content_type;
    std::optional<std::string> charset;
  } cases[] = {
      {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
      {"text/html;CHARSET=\"utf-8\" ; x=y", "utf-8"},
      {"text/html", std::nullopt},
      {"text/html; charsetx=utf-8", std::nullopt},
      {"text/html; charset=\"iso-8859-2", "iso-8859-2"},
      {"text/html; charset=\"iso-8859-2\"x", "iso-8859-2"},
      {"text/html; foo=\"a;charset=x\"; charset=windows-1251", "windows-1251"},
      {"text/html; charset = iso-8859-2", std::nullopt},
      {"text/html; format=flowed; charset = latin1", std::nullopt},
      {"text/html; charset=gbk; charset=latin1", "gbk"},
      {"no type; charset=latin1", std::nullopt},
      // Several headers, joined with ", ".
      {"text/html, text/html; charset=iso-8859-2", "iso-8859-2"},
      {"text/html; charset=iso-8859-2, text/html", "iso-8859-2"},
      {"text/plain; charset=iso-8859-2, text/html", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(charset_of(c.content_type), c.charset) << c.content_type;
}

// Labels are matched with surrounding spaces trimmed and case ignored; several old labels fold
// into one encoding, and a label outside the standard gives nullopt.
TEST(CharsetDecoding, LabelsOfTheStandard) {
  EXPECT_EQ(encoding_for_label("latin1"), "windows-1252");
  EXPECT_EQ(encoding_for_label(" ISO-8859-1 "), "windows-1252");
  EXPECT_EQ(encoding_for_label("ascii"), "windows-1252");
  EXPECT_EQ(encoding_for_label("iso-8859-9"), "windows-1254");
  EXPECT_EQ(encoding_for_label("gb2312"), "GBK");
  EXPECT_EQ(encoding_for_label("utf-16"), "UTF-16LE");
  EXPECT_EQ(encoding_for_label("iso-2022-kr"), "replacement");
  EXPECT_EQ(encoding_for_label("utf-7"), std::nullopt);
  EXPECT_EQ(encoding_for_label("latin-1"), std::nullopt);
}

TEST(CharsetDecoding, BodiesTable) {
  struct Case {
    const char* label;
    std::string body;
    std::optional<std::string> content_type;
    std::string text;
  };
  // With no charset or an unknown label, bodies are read as UTF-8, and a byte-order mark overrides
  // any label. A meta tag in the body is not consulted. The replacement encoding turns a non-empty
  // body into one U+FFFD and an empty one into nothing.
  const Case cases[] = {
      {"no charset: UTF-8", "Gr\xC3\xBC\xC3\x9F" "e", std::nullopt, "Gr\xC3\xBC\xC3\x9F" "e"},
      {"unknown label: UTF-8", "\xC3\xBC", "text/html; charset=x-unknown", "\xC3\xBC"},
      {"latin1 is windows-1252", "M\xFC" "ller \x80 \x81", "text/html; charset=ISO-8859-1",
       "M\xC3\xBCller \xE2\x82\xAC \xC2\x81"},
      {"ascii is windows-1252", "\x93" "a\x94", "text/html; charset=us-ascii", "\xE2\x80\x9C" "a\xE2\x80\x9D"},
      {"meta only is not read", "<meta charset='iso-8859-1'>K\xF6ln", "text/html",
       "<meta charset='iso-8859-1'>K\xEF\xBF\xBDln"},
      {"UTF-8 BOM beats the label", "\xEF\xBB\xBF\xC3\xA4", "text/html; charset=iso-8859-1", "\xC3\xA4"},
      {"UTF-16LE BOM", std::string("\xFF\xFE\xE4\x00" "a\x00", 6), "text/html; charset=utf-8", "\xC3\xA4" "a"},
      {"UTF-16BE BOM", std::string("\xFE\xFF\x00\xE4\xD8\x3D\xDE\x00", 8), std::nullopt,
       "\xC3\xA4\xF0\x9F\x98\x80"},
      {"windows-1251", "\xCF\xF0\xE8", "text/html; charset=windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"iso-8859-15", "\xA4", "text/css; charset=iso-8859-15", "\xE2\x82\xAC"},
      {"iso-8859-16", "Bucure\xBA\xFEi", "text/html; charset=iso-8859-16", "Bucure\xC8\x99\xC8\x9Bi"},
      {"shift_jis", "\x82\xA0", "text/html; charset=shift_jis", "\xE3\x81\x82"},
      {"gb2312 via gb18030", "\xC4\xE3", "text/html; charset=gb2312", "\xE4\xBD\xA0"},
      {"euc-kr", "\xB0\xA1", "text/html; charset=euc-kr", "\xEA\xB0\x80"},
      {"big5", "\xA4\x40", "text/html; charset=big5", "\xE4\xB8\x80"},
      {"euc-jp", "\xC6\xFC\xCB\xDC", "text/html; charset=euc-jp", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"iso-2022-jp", "\x1B$BF|K\\\x1B(B!", "text/html; charset=iso-2022-jp", "\xE6\x97\xA5\xE6\x9C\xAC!"},
      {"replacement", "abc", "text/html; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"replacement of nothing", "", "text/html; charset=iso-2022-kr", ""},
      {"x-user-defined", "a\x80\xFF", "text/html; charset=x-user-defined", "a\xEF\x9E\x80\xEF\x9F\xBF"},
      {"empty body", "", "text/html; charset=utf-8", ""},
  };
  for (const auto& c : cases) {
    // The case's string is lent as a string_view, and no header at all is passed as nullopt rather
    // than as an empty type.
    const auto type = c.content_type ? std::optional<std::string_view>(*c.content_type) : std::nullopt;
    EXPECT_EQ(decode_body(c.body, type), c.text) << c.label;
  }
}

// Malformed input, each expectation from the standard's decoder run by hand:
// how many U+FFFD a broken sequence gives, and which bytes are read again.
TEST(CharsetDecoding, ErrorRecoveryTable) {
  struct Case {
    const char* charset;
    std::string body;
    std::string text;
  };
  // A short name, so the expected texts below read as byte patterns.
  const std::string R = replacement;
  const Case cases[] = {
      // UTF-8: one U+FFFD per maximal part of a sequence.
      {"utf-8", "a\xC3(b\xF0\x9F\x98" "c\xC0\xAF" "d", "a" + R + "(b" + R + "c" + R + R + "d"},
      {"utf-8", "\xE0\x80\xAF", R + R + R},            // overlong: E0 wants A0 to BF
      {"utf-8", "\xED\xA0\x80", R + R + R},            // a surrogate
      {"utf-8", "\xF4\x90\x80\x80", R + R + R + R},    // past U+10FFFF
      {"utf-8", "\xF0\x9F\x98", R},                    // cut off at the end
      {"utf-8", "\xE2\x82" "A", R + "A"},
      {"utf-8", "\xC0\xFF", R + R},
      // UTF-16: odd byte at the end, lone surrogates, a lead surrogate before a normal unit.
      {"utf-16le", bytes({'a', 0, 'b'}), "a" + R},
      {"utf-16le", bytes({0x3D, 0xD8, 'A', 0}), R + "A"},
      {"utf-16le", bytes({0x3D, 0xD8}), R},
      {"utf-16le", bytes({0x00, 0xDE, 'A', 0}), R + "A"},
      {"utf-16be", bytes({0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00}), R + "\xF0\x9F\x98\x80"},
      {"utf-16be", bytes({0x00, 'A', 0xD8}), "A" + R},
      // Shift_JIS: an ASCII trail byte after a lead that makes no pair is kept.
      {"shift_jis", "\x82\x40x", R + "@x"},
      {"shift_jis", "\x82\xFFx", R + "x"},
      {"shift_jis", "\x82", R},
      {"shift_jis", "\x80\xA0\xA1\xDF\xFD", "\xC2\x80" + R + "\xEF\xBD\xA1\xEF\xBE\x9F" + R},
      {"shift_jis", "\xF0\x40\xF9\xFC", "\xEE\x80\x80\xEE\x9D\x97"},  // user-defined area
      // EUC-JP: half-width katakana, JIS X 0212, broken pairs.
      {"euc-jp", "\x8E\xA1\x8F\xA2\xAF", "\xEF\xBD\xA1\xCB\x98"},
      {"euc-jp", "\x8E" "a", R + "a"},
      {"euc-jp", "\x8F\xA2" "a", R + "a"},
      {"euc-jp", "\xA1" "a\xA1", R + "a" + R},
      // ISO-2022-JP: escape sequences and their errors.
      {"iso-2022-jp", "\x1B(J\\~a", "\xC2\xA5\xE2\x80\xBE" "a"},
      {"iso-2022-jp", "\x1B(I!_", "\xEF\xBD\xA1\xEF\xBE\x9F"},
      {"iso-2022-jp", "\x1B(Xa", R + "(Xa"},  // unknown sequence: its bytes are read as text
      {"iso-2022-jp", "\x1B$a", R + "$a"},
      {"iso-2022-jp", "a\x1B", "a" + R},
      {"iso-2022-jp", "a\x1B(", "a" + R + "("},
      {"iso-2022-jp", "\x1B(B\x1B(Ba", R + "a"},  // two sequences with nothing between
      {"iso-2022-jp", "\x1B(Ba\x1B(Bb", "ab"},
      {"iso-2022-jp", "\x1B$B\x30", R},           // a lead byte at the end
      {"iso-2022-jp", "\x1B$B\x30\x1B(Ba", R + "a"},
      {"iso-2022-jp", "\x1B$B\x30\x0A", R},       // line feed is no trail byte and is consumed
      {"iso-2022-jp", "\x0E\x0F\x80", R + R + R},
      // gb18030: four-byte sequences and where they break off.
      {"gb18030", "\x81\x30\x81\x30", "\xC2\x80"},
      {"gb18030", "\x81\x35\xF4\x37", "\xEE\x9F\x87"},        // the one exception of the ranges
      {"gb18030", "\x84\x31\xA4\x39", "\xEF\xBF\xBF"},
      {"gb18030", "\x84\x31\xA5\x30", R},                      // past the ranges of the BMP
      {"gb18030", "\x90\x30\x81\x30", "\xF0\x90\x80\x80"},
      {"gb18030", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},
      {"gb18030", "\xE3\x32\x9A\x36", R},
      {"gb18030", "\x81\x30\x81" "A", R + "0\xE4\xB8\x84"},   // second, third and fourth read again
      {"gb18030", "\x81\x30" "A", R + "0A"},
      {"gb18030", "\x81\x30", R},
      {"gb18030", "\x81\x7F" "a", R + "\x7F" "a"},
      {"gb18030", "\x80\xFF", "\xE2\x82\xAC" + R},
      {"gbk", "\x80", "\xE2\x82\xAC"},
      // Big5: pointers that stand for two code points; broken pairs.
      {"big5", "\x88\x62\x88\x64\x88\xA3\x88\xA5", "\xC3\x8A\xCC\x84\xC3\x8A\xCC\x8C\xC3\xAA\xCC\x84\xC3\xAA\xCC\x8C"},
      {"big5", "\xA4\x7F" "a", R + "\x7F" "a"},
      {"big5", "\x80\xFF\xA4", R + R + R},
      // EUC-KR
      {"euc-kr", "\xB0\x30", R + "0"},
      {"euc-kr", "\x80\xFF\xB0", R + R + R},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.body, c.charset), c.text) << c.charset << " " << c.body;
  }
}

// The bytes in which ICU's converters differ from the standard.
TEST(CharsetDecoding, SingleBytesOfTheStandard) {
  struct Case {
    const char* charset;
    int byte;
    std::string text;
  };
  const Case cases[] = {
      {"koi8-u", 0xAE, "\xD1\x9E"},       {"koi8-u", 0xBE, "\xD0\x8E"},
      {"windows-1253", 0xAA, replacement}, {"windows-1255", 0xCA, "\xD6\xBA"},
      {"windows-874", 0xDB, replacement},  {"windows-874", 0xFC, replacement},
      {"ibm866", 0x1A, "\x1A"},            {"ibm866", 0x1C, "\x1C"},
      {"ibm866", 0x7F, "\x7F"},            {"iso-8859-16", 0xA4, "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    // Each byte is decoded alone, as a one-byte body.
    EXPECT_EQ(decode(std::string(1, static_cast<char>(c.byte)), c.charset), c.text) << c.charset << " " << c.byte;
  }
}

TEST(CharsetDecoding, EveryByteOfEachSingleByteEncoding) {
  // Label to index file name; iso-8859-8-i is decoded with the index of iso-8859-8.
  const std::map<std::string, std::string> encodings = {
      {"ibm866", "ibm866"},           {"iso-8859-2", "iso-8859-2"},   {"iso-8859-3", "iso-8859-3"},
      {"iso-8859-4", "iso-8859-4"},   {"iso-8859-5", "iso-8859-5"},   {"iso-8859-6", "iso-8859-6"},
      {"iso-8859-7", "iso-8859-7"},   {"iso-8859-8", "iso-8859-8"},   {"iso-8859-8-i", "iso-8859-8"},
      {"iso-8859-10", "iso-8859-10"}, {"iso-8859-13", "iso-8859-13"}, {"iso-8859-14", "iso-8859-14"},
      {"iso-8859-15", "iso-8859-15"}, {"iso-8859-16", "iso-8859-16"}, {"koi8-r", "koi8-r"},
      {"koi8-u", "koi8-u"},           {"macintosh", "macintosh"},     {"windows-874", "windows-874"},
      {"windows-1250", "windows-1250"}, {"windows-1251", "windows-1251"}, {"windows-1252", "windows-1252"},
      {"windows-1253", "windows-1253"}, {"windows-1254", "windows-1254"}, {"windows-1255", "windows-1255"},
      {"windows-1256", "windows-1256"}, {"windows-1257", "windows-1257"}, {"windows-1258", "windows-1258"},
      {"x-mac-cyrillic", "x-mac-cyrillic"}};
  for (const auto& [label, index_name] : encodings) {
    // Only x-mac-cyrillic's index is read from a file with the other extension.
    const auto index = index_file(index_name + (index_name == "x-mac-cyrillic" ? ".cp.json" : ".cp.js"));
    // A single-byte index has one entry for each byte from 0x80 to 0xFF, so a file that parsed to
    // another count would shift every expectation.
    ASSERT_EQ(index.size(), 128u) << label;
    Mismatches mismatches(label);
    std::string all_bytes;
    std::string all_text;
    for (int byte = 0; byte < 256; ++byte) {
      const std::string input(1, static_cast<char>(byte));
      // Bytes below 0x80 are expected unchanged; a higher byte looks up pointer byte - 0x80, so
      // 0x80 reads entry 0.
      std::string want = byte < 0x80 ? input : mapped(index, byte - 0x80);
      if (want.empty()) want = replacement;
      mismatches.check(input, decode(input, label), want);
      all_bytes += input;
      all_text += want;
    }
    // All 256 bytes in one body must give the texts of the single bytes in a row, so no byte's
    // decoding may depend on the one before.
    mismatches.check(all_bytes, decode(all_bytes, label), all_text);
  }
}

// Every lead byte with every trail byte, against the index and the
// standard's pointer of the pair. A pair that maps to nothing gives U+FFFD
// and keeps an ASCII trail byte.
TEST(CharsetDecoding, EveryPairOfTheDoubleByteEncodings) {
  const auto gb18030 = index_file("gb18030.cp.js");
  const auto big5 = index_file("big5.cp.js");
  const auto jis0208 = index_file("jis0208.cp.js");
  const auto euc_kr = index_file("euc-kr.cp.js");
  // Checked first, so a misread file fails here and not as thousands of U+FFFD expectations.
  ASSERT_EQ(gb18030.size(), 23940u);
  ASSERT_EQ(big5.size(), 19782u);
  ASSERT_EQ(jis0208.size(), 11280u);
  ASSERT_EQ(euc_kr.size(), 23940u);

  auto in = [](int byte, int first, int last) { return byte >= first && byte <= last; };
  // A pair with no mapping gives U+FFFD, and an ASCII trail byte is read again as itself. So lead
  // 0x81 before a space gives U+FFFD followed by the space.
  auto or_error = [](const std::string& text, int trail) {
    return text.empty() ? replacement + (trail < 0x80 ? std::string(1, static_cast<char>(trail)) : "") : text;
  };
  struct Rule {
    const char* label;
    std::function<bool(int)> is_lead;
    std::function<std::string(int, int)> pair;
  };
  const Rule rules[] = {
      {"gbk", [&](int b) { return in(b, 0x81, 0xFE); },
       [&](int lead, int trail) {
         // A digit after a gbk lead starts a four-byte sequence that the end cuts off, so only
         // U+FFFD comes and the digit is not read again.
         if (in(trail, 0x30, 0x39)) return replacement;  // a four-byte sequence cut off
         long pointer = -1;
         if (in(trail, 0x40, 0x7E) || in(trail, 0x80, 0xFE)) {
           // There are 190 trail values per lead, and 0x7F is skipped by taking 0x41 above it. So
           // trail 0x80 after lead 0x81 is pointer 63, right after trail 0x7E's 62.
           pointer = (lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41);
         }
         return or_error(mapped(gb18030, pointer), trail);
       }},
      {"big5", [&](int b) { return in(b, 0x81, 0xFE); },
       [&](int lead, int trail) {
         long pointer = -1;
         if (in(trail, 0x40, 0x7E) || in(trail, 0xA1, 0xFE)) {
           // There are 157 trail values per lead, and the offset 0x62 puts trail 0xA1 at 63, right
           // after 0x7E's 62.
           pointer = (lead - 0x81) * 157 + trail - (trail < 0x7F ? 0x40 : 0x62);
         }
         // Four pointers stand for two code points each. Lead 0x88 with trail 0x62 is 7 * 157 + 34
         // = 1133.
         if (pointer == 1133) return std::string("\xC3\x8A\xCC\x84");
         if (pointer == 1135) return std::string("\xC3\x8A\xCC\x8C");
         if (pointer == 1164) return std::string("\xC3\xAA\xCC\x84");
         if (pointer == 1166) return std::string("\xC3\xAA\xCC\x8C");
         return or_error(mapped(big5, pointer), trail);
       }},
      {"euc-jp", [&](int b) { return b == 0x8E || b == 0x8F || in(b, 0xA1, 0xFE); },
       [&](int lead, int trail) {
         // Lead 0x8E takes a half-width katakana: trail 0xA1 gives U+FF61, and trail 0xDF gives
         // U+FF9F.
         if (lead == 0x8E) return or_error(in(trail, 0xA1, 0xDF) ? utf8(0xFF61 - 0xA1 + trail) : "", trail);
         // Lead 0x8F begins a three-byte sequence, so a valid second byte at the end is only cut
         // off and gives one U+FFFD.
         if (lead == 0x8F) return in(trail, 0xA1, 0xFE) ? replacement : or_error("", trail);
         // JIS X 0208 rows hold 94 cells, the lead picking the row and the trail the cell.
         return or_error(in(trail, 0xA1, 0xFE) ? mapped(jis0208, (lead - 0xA1) * 94 + trail - 0xA1) : "", trail);
       }},
      {"shift_jis", [&](int b) { return in(b, 0x81, 0x9F) || in(b, 0xE0, 0xFC); },
       [&](int lead, int trail) {
         long pointer = -1;
         if (in(trail, 0x40, 0x7E) || in(trail, 0x80, 0xFC)) {
           // Leads from 0xE0 are shifted by 0xC1, so that they follow 0x9F without a gap: 0x9F is
           // row 30 and 0xE0 is row 31, with 188 trails per row.
           pointer = (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + trail - (trail < 0x7F ? 0x40 : 0x41);
         }
         // Pointers 8836 to 10715 are the user-defined area. Lead 0xF0 with trail 0x40 is 47 * 188
         // = 8836, which gives U+E000.
         if (pointer >= 8836 && pointer <= 10715) return utf8(static_cast<char32_t>(0xE000 - 8836 + pointer));
         return or_error(mapped(jis0208, pointer), trail);
       }},
      {"euc-kr", [&](int b) { return in(b, 0x81, 0xFE); },
       [&](int lead, int trail) {
         // EUC-KR takes trails 0x41 to 0xFE, 190 per lead.
         return or_error(in(trail, 0x41, 0xFE) ? mapped(euc_kr, (lead - 0x81) * 190 + trail - 0x41) : "", trail);
       }},
  };
  for (const auto& rule : rules) {
    Mismatches mismatches(rule.label);
    for (int lead = 0x80; lead < 0x100; ++lead) {
      if (!rule.is_lead(lead)) continue;
      for (int trail = 0; trail < 0x100; ++trail) {
        const std::string input = bytes({lead, trail});
        // These two pairs are UTF-16 byte-order marks, which override the label, so no pair rule
        // applies to them.
        if (input == "\xFE\xFF" || input == "\xFF\xFE") continue;  // byte-order marks of UTF-16
        mismatches.check(input, decode(input, rule.label), rule.pair(lead, trail));
      }
    }
  }
  // The same with gb18030's own label, and the pairs of ISO-2022-JP.
  Mismatches gb_label("gb18030");
  // For two-byte pairs the gb18030 label must decode exactly as gbk does. Trails from 0x40 only,
  // and 0x7F skipped, leave out the digits that would begin four-byte sequences.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string input = bytes({lead, trail});
      gb_label.check(input, decode(input, "gb18030"), decode(input, "gbk"));
    }
  }
  Mismatches iso_2022_jp("iso-2022-jp");
  for (int lead = 0x21; lead <= 0x7E; ++lead) {
    for (int trail = 0x21; trail <= 0x7E; ++trail) {
      // ESC $ B switches to JIS X 0208. Each pair of bytes from 0x21 to 0x7E then looks up row
      // lead - 0x21 and cell trail - 0x21.
      const std::string input = "\x1B$B" + bytes({lead, trail});
      std::string want = mapped(jis0208, (lead - 0x21) * 94 + trail - 0x21);
      iso_2022_jp.check(input, decode(input, "iso-2022-jp"), want.empty() ? replacement : want);
    }
  }
}

// Each single byte of the multi-byte encodings: ASCII, the few bytes that
// stand alone, and a lead byte cut off by the end of the body.
TEST(CharsetDecoding, EverySingleByteOfTheMultiByteEncodings) {
  auto in = [](int byte, int first, int last) { return byte >= first && byte <= last; };
  struct Rule {
    const char* label;
    std::function<std::string(int)> alone;  // text of a byte above 0x7F
  };
  const Rule rules[] = {
      {"gb18030", [](int b) { return b == 0x80 ? utf8(0x20AC) : replacement; }},
      {"big5", [](int) { return replacement; }},
      {"euc-jp", [](int) { return replacement; }},
      {"euc-kr", [](int) { return replacement; }},
      {"shift_jis",
       [&](int b) {
         // Shift_JIS keeps 0x80 as U+0080, and 0xA1 to 0xDF are half-width katakana on their own.
         if (b == 0x80) return utf8(0x80);
         if (in(b, 0xA1, 0xDF)) return utf8(static_cast<char32_t>(0xFF61 - 0xA1 + b));
         return replacement;
       }},
  };
  for (const auto& rule : rules) {
    Mismatches mismatches(rule.label);
    for (int byte = 0; byte < 0x100; ++byte) {
      const std::string input(1, static_cast<char>(byte));
      // Any other byte above 0x7F is a lead byte with nothing after it, so it gives U+FFFD.
      mismatches.check(input, decode(input, rule.label), byte < 0x80 ? input : rule.alone(byte));
    }
  }
}

// The first pointer of every range of the four-byte gb18030 index, and the
// pointers around the gaps.
TEST(CharsetDecoding, FourByteGb18030AgainstTheRanges) {
  // A flat list of pairs, each the first pointer of a range and that range's first code point.
  const auto ranges = index_file("gb18030.ranges.js");
  ASSERT_EQ(ranges.size() % 2, 0u);
  ASSERT_GT(ranges.size(), 400u);
  // Turns a four-byte pointer back into bytes, 12600 being 10 * 126 * 10. Pointer 0 gives 81 30 81
  // 30, and 39419 gives 84 31 A4 39.
  auto sequence = [](uint32_t pointer) {
    return bytes({static_cast<int>(pointer / 12600 + 0x81), static_cast<int>(pointer / 1260 % 10 + 0x30),
                  static_cast<int>(pointer / 10 % 126 + 0x81), static_cast<int>(pointer % 10 + 0x30)});
  };
  Mismatches mismatches("gb18030 ranges");
  for (size_t i = 0; i < ranges.size(); i += 2) {
    const std::string input = sequence(ranges[i]);
    mismatches.check(input, decode(input, "gb18030"), utf8(ranges[i + 1]));
    // Where the next range starts more than one pointer later, the last pointer of this range is
    // checked too: its code point is the range's first plus the distance from the range's first
    // pointer.
    if (i + 2 < ranges.size() && ranges[i + 2] > ranges[i] + 1) {  // the last pointer of the range
      const std::string last = sequence(ranges[i + 2] - 1);
      const uint32_t pointer = ranges[i + 2] - 1;
      // 39419 is the last pointer that the ranges map inside the BMP; it gives U+FFFF.
      if (pointer <= 39419) {
        mismatches.check(last, decode(last, "gb18030"), utf8(ranges[i + 1] + pointer - ranges[i]));
      }
    }
  }
  // 39420 is one past the BMP pointers, and 188999 is one below 189000, the first supplementary
  // pointer (90 30 81 30, giving U+10000). 1237576 is one past the last pointer; 100000 lies
  // between these.
  for (const uint32_t gap : {39420u, 100000u, 188999u, 1237576u}) {
    const std::string input = sequence(gap);
    mismatches.check(input, decode(input, "gb18030"), replacement);
  }
  // 1237575 is E3 32 9A 35, and 1237575 - 189000 = 0xFFFFF, so it gives U+10000 + 0xFFFFF =
  // U+10FFFF.
  const std::string last = sequence(1237575);
  mismatches.check(last, decode(last, "gb18030"), utf8(0x10FFFF));
}

TEST(CharsetDecoding, EveryEncodingDecodesAscii) {
  for (const char* label : {"ibm866", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",
                            "iso-8859-7", "iso-8859-8", "iso-8859-8-i", "iso-8859-10", "iso-8859-13", "iso-8859-14",
                            "iso-8859-15", "iso-8859-16", "koi8-r", "koi8-u", "macintosh", "windows-874",
                            "windows-1250", "windows-1253", "windows-1255", "windows-1256", "windows-1257",
                            "windows-1258", "x-mac-cyrillic", "gbk", "gb18030", "big5", "euc-jp", "iso-2022-jp",
                            "shift_jis", "euc-kr", "utf-8", "x-user-defined"}) {
    // Plain ASCII with no escape or lead byte must pass through each of these encodings unchanged.
    EXPECT_EQ(decode("Hallo <p>", label), "Hallo <p>") << label;
  }
}

// A body handed over whole decodes as one that is only read, whether it is
// kept as it is (well-formed UTF-8, also behind its byte-order mark) or decoded.
TEST(CharsetDecoding, OwnedBodyDecodesTheSame) {
  const struct {
    std::string body;
    std::optional<std::string_view> content_type;
  } cases[] = {
      {"Gr\xC3\xBC\xC3\x9F" "e", std::nullopt},
      {"\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e", "text/html; charset=latin1"},
      {"a\xFF" "b\xC3", "text/html; charset=utf-8"},
      {"Gr\xFC\xDF" "e", "text/html; charset=iso-8859-1"},
      {std::string("\xFF\xFE" "a\0", 4), std::nullopt},
      {"", std::nullopt},
  };
  // For each case both calls must give the same text, including broken UTF-8, a label overridden
  // by a byte-order mark, and an empty body.
  for (const auto& c : cases) EXPECT_EQ(decode_owned_body(c.body, c.content_type), decode_body(c.body, c.content_type));
}

}  // namespace
}  // namespace welm::site
