/*
 * Byte-level UTF-8 checks and code point access, with ICU used for character properties, case
 * mapping and the repair of broken bytes. `is_valid_utf8` is the fast gate: `decode_utf8_lossy`
 * and `to_lower_unicode` skip ICU's UTF-16 round trip when it passes, and `to_lower_unicode` skips
 * ICU entirely for pure ASCII. Functions that take a byte offset give `no_code_point` outside the
 * text and U+FFFD for a broken sequence.
 */
#include "lib/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "lib/ascii_text.h"

namespace welm {

namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

}  // namespace

// No surrogates, no overlong forms, nothing above U+10FFFF. Most pages are
// well formed, and then need no copy through UTF-16.
bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // Eight ASCII bytes at a time.
    if (end - p >= 8) {
      uint64_t word;
      // memcpy reads the eight bytes whatever the alignment of `p`.
      std::memcpy(&word, p, 8);
      // The mask keeps the top bit of each byte; zero means all eight are ASCII, so "abcdefgh"
      // moves `p` on by 8 in one step.
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Leads C0 and C1 could only start overlong two-byte forms, so the two-byte range starts at
    // C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // After E0 the second byte must be at least A0, else the form is overlong; after ED it must
      // be at most 9F, else it encodes a surrogate.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      // After F0 the second byte must be at least 90 (not overlong); after F4 at most 8F, which
      // keeps the value at or below U+10FFFF. Leads F5 and above fall to the rejection below.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end fails, e.g. a lone E2 as the last byte.
    if (static_cast<size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (size_t i = 2; i < length; ++i) {
      // Only the second byte has the narrowed range; the third and fourth must be plain
      // continuation bytes 80–BF.
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

bool is_white_space(char32_t c) { return c != no_code_point && u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_word_char(char32_t c) {
  if (c == no_code_point) return false;
  // U+200C and U+200D (the join controls) count as word characters although they are neither
  // letters nor marks.
  if (c == 0x200C || c == 0x200D) return true;
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(cp)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION: return true;
    default: return false;
  }
}

char32_t code_point_at(std::string_view text, size_t at) {
  if (at >= text.size()) return no_code_point;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = 0;
  UChar32 c = 0;
  // U8_NEXT gets at most four bytes, the longest UTF-8 sequence, and never a byte past the text.
  const auto length = static_cast<int32_t>(std::min(text.size() - at, size_t{4}));
  U8_NEXT(bytes + at, i, length, c);
  // U8_NEXT gives a negative value for an ill-formed sequence; that becomes U+FFFD.
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

char32_t code_point_before(std::string_view text, size_t at) {
  if (at == 0 || at > text.size()) return no_code_point;
  // Looks back at most four bytes. U8_PREV cannot step below the start of this window, so a
  // sequence starting further back reads as broken.
  const size_t from = at >= 4 ? at - 4 : 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data() + from);
  auto i = static_cast<int32_t>(at - from);
  UChar32 c = 0;
  U8_PREV(bytes, 0, i, c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    // A broken sequence gives c < 0 and stops the trimming as any other non-space would.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c = 0;
    // U8_PREV never steps below `start`, so the back trim cannot cross the front one, and
    // all-space text gives an empty view.
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string_view first_chars(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    // A character is counted at its lead byte, and the cut falls at the lead byte of character
    // count+1. E.g. "äbc" (C3 A4 62 63) with count 2 cuts at byte 3, giving "äb".
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // inside a character
    if (seen == count) return text.substr(0, at);
    ++seen;
  }
  return text;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  // Valid input is copied as it is, without a trip through UTF-16.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  // ICU replaces each maximal ill-formed subsequence with U+FFFD.
  const auto wide = icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
  std::string out;
  wide.toUTF8String(out);
  return out;
}

std::string to_lower_unicode(std::string_view text) {
  if (is_ascii(text)) return to_lower_ascii(text);  // the same result, without ICU
  // ICU would copy broken bytes through; the result must stay valid UTF-8.
  std::string repaired;
  if (!is_valid_utf8(text)) {
    repaired = decode_utf8_lossy(text);
    // `text` now views `repaired`, which has to live until the case mapping below is done.
    text = repaired;
  }
  std::string out;
  // The input's size is only a first guess; the sink appends, so a longer lower-case form still
  // fits.
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: no Turkish or Lithuanian special rules.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  // On an ICU failure the input, repaired if it had to be, comes back unchanged.
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t end = 0;
  UChar32 c = 0;
  // U8_NEXT moves `end` past the first character, e.g. to 2 for "ä", so the rest is appended from
  // there.
  U8_NEXT(bytes, end, static_cast<int32_t>(text.size()), c);
  if (c < 0) return std::string(text);  // not UTF-8: leave it alone
  std::string upper;
  // The full mapping of one code point may give several, as "ß" gives "SS", so it goes through a
  // UnicodeString.
  icu::UnicodeString(c).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  upper.append(text.substr(static_cast<size_t>(end)));
  return upper;
}

}  // namespace welm
