/*
 * Parses URL text, on its own or against a base URL, into a `Url` by a byte-at-a-time state
 * machine, and writes a `Url` back out as href, origin or form-encoded text. `UrlParser` trims and
 * repairs the input and turns the base into a `UrlRecord` whose path is a list of segments. It
 * then feeds each byte, and after them an end marker, to `step`, which moves `pointer_` back to
 * reread a byte in a new state or forward to skip one. `buffer_` gathers the scheme, authority,
 * host, port and path-segment text between states. Hosts go through `parse_host` (IPv6, opaque,
 * IPv4 or IDNA domain), and the finished record is joined back into a `Url`.
 */
#include "lib/url.h"

#include <unicode/uidna.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <memory>

#include "lib/ascii_text.h"
#include "lib/unicode_text.h"

namespace welm {

namespace {

// ---------------------------------------------------------------------------
// Characters and percent-encoding

constexpr char hex_digits[] = "0123456789ABCDEF";
// Stands for the end marker fed after the last byte and for reads past the text in `parse_ipv6`.
// Bytes are cast to unsigned char first, so it never equals a byte.
constexpr int end_of_input = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Called only on hex digits; `| 0x20` lower-cases a letter, so 'C' (0x43) becomes 'c' and gives
// 12.
int hex_value(int c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

// The sets nest: userinfo holds all of path, path all of query, and special_query adds the single
// quote to query. Every set encodes bytes below 0x20 and from 0x7F up.
bool in_encode_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;  // C0 controls and everything beyond ASCII
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::special_query:
      return in_encode_set(c, EncodeSet::query) || c == '\'';
    case EncodeSet::path:
      return in_encode_set(c, EncodeSet::query) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    case EncodeSet::userinfo:
      return in_encode_set(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return true;
}

void append_percent_encoded(std::string& out, unsigned char c) {
  out += '%';
  // High nibble then low nibble, upper-case: 0xC3 gives "%C3".
  out += hex_digits[c >> 4];
  out += hex_digits[c & 0xF];
}

// The input is worked on as UTF-8 bytes: every byte of a multi-byte sequence
// lies above 0x7F, so encoding it byte by byte equals encoding the code point.
void append_encoded(std::string& out, char c, EncodeSet set) {
  const auto byte = static_cast<unsigned char>(c);
  if (in_encode_set(byte, set)) {
    append_percent_encoded(out, byte);
  } else {
    out += c;
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only '%' followed by two hex digits is decoded; "%zz" or a trailing "%4" stay as they are.
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      // The decoded byte may be anything, '%' included, and it is not decoded a second time.
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Ill-formed UTF-8 becomes U+FFFD, as a browser's decoder would hand the text over.
std::string well_formed_utf8(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // ASCII needs no repair. ICU takes int32 lengths, so longer text is passed through unchanged.
  if (ascii || text.size() > INT32_MAX) return std::string(text);
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))).toUTF8String(out);
  return out;
}

// Always gives at least one part: "a..b" gives "a", "", "b", and an empty text gives one empty
// part.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// ---------------------------------------------------------------------------
// Schemes

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// "file" is special but has no default port, so any port on it is kept.
std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Hosts

// Large enough to fail every range check, small enough never to overflow.
constexpr uint64_t saturated = uint64_t{1} << 40;

// One dot-separated part of an IPv4 host. "0x" or "0X" means hex and another leading 0 means
// octal; else the part is decimal, and "0x" alone is 0. Values stop growing at 2^40, so "08" fails
// (8 is not octal) and a huge decimal fails the later range checks without overflowing.
std::optional<uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  uint64_t value = 0;
  for (char c : text) {
    const bool fits = radix == 16 ? is_hex(c) : is_digit(c) && static_cast<uint64_t>(c - '0') < radix;
    if (!fits) return std::nullopt;
    value = std::min(value * radix + static_cast<uint64_t>(hex_value(c)), saturated);
  }
  return value;
}

// Decides whether a domain is to be read as IPv4: its last label, not counting one trailing empty
// label, is all decimal digits or a valid IPv4 number. "example.1" and "a.0x10" are; "a.0x1g" is
// not.
bool ends_in_number(std::string_view domain) {
  auto parts = split(domain, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  bool all_digits = !last.empty();
  for (char c : last) all_digits = all_digits && is_digit(c);
  return all_digits || parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view text) {
  auto parts = split(text, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills every byte the others leave. With 4 numbers it is at most 255, with 2 at
  // most 2^24-1, with 1 at most 2^32-1. E.g. "1.65536" gives 65536 + (1 << 24), written as
  // 1.1.0.0.
  if (numbers.back() >= (uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  uint64_t address = numbers.back();
  // Each earlier number takes its own byte from the top: the first at bits 24–31, the second at
  // 16–23, the third at 8–15.
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return out;
}

using Ipv6Address = std::array<uint16_t, 8>;

// Reads the text between the brackets into eight 16-bit pieces. `compress` is the piece index
// where "::" stood; the pieces read after it are moved to the end once all are read.
std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
  Ipv6Address address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t i = 0;
  const auto at = [&](size_t index) { return index < text.size() ? static_cast<unsigned char>(text[index]) : end_of_input; };

  // A leading colon must be the start of "::"; this sets `piece` and `compress` to 1.
  if (at(i) == ':') {
    if (at(i + 1) != ':') return std::nullopt;
    i += 2;
    compress = ++piece;
  }
  while (at(i) != end_of_input) {
    // A ninth piece fails.
    if (piece == 8) return std::nullopt;
    if (at(i) == ':') {
      // A second "::" fails.
      if (compress) return std::nullopt;
      ++i;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    // At most four hex digits make a piece; a fifth is neither ':' nor the end, so it fails below.
    while (length < 4 && is_hex(at(i))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(i)));
      ++i;
      ++length;
    }
    if (at(i) == '.') {  // an embedded IPv4 address fills the last two pieces
      if (length == 0) return std::nullopt;
      // Steps back over the hex digits just read, to reread them as the first decimal number.
      i -= length;
      // The IPv4 part needs two free pieces, so it must begin at piece 6 or earlier.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(i) != end_of_input) {
        if (numbers_seen > 0) {
          if (at(i) != '.' || numbers_seen >= 4) return std::nullopt;
          ++i;
        }
        if (!is_digit(at(i))) return std::nullopt;
        std::optional<unsigned> number;
        while (is_digit(at(i))) {
          const auto digit = static_cast<unsigned>(at(i) - '0');
          if (!number) {
            number = digit;
          } else if (*number == 0) {
            return std::nullopt;  // no leading zeros
          } else {
            number = *number * 10 + digit;
          }
          if (*number > 255) return std::nullopt;
          ++i;
        }
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *number);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(i) == ':') {
      ++i;
      // A colon at the very end, as in "1:", fails.
      if (at(i) == end_of_input) return std::nullopt;
    } else if (at(i) != end_of_input) {
      return std::nullopt;
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  // Moves the pieces read after "::" to the end, the last first. For "1::2", pieces 1 and 2 land
  // at 0 and 1, compress is 1 and piece is 2. The one swap exchanges address[7] and address[1],
  // giving 1,0,0,0,0,0,0,2.
  if (compress) {
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    // Without "::", exactly eight pieces are needed.
    return std::nullopt;
  }
  return address;
}

// Writes the eight pieces in lower-case hex within brackets.
std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<size_t> compress;
  // `best` starts at 1, so a single zero piece is never compressed; the strict `>` keeps the first
  // of equally long runs.
  size_t best = 1;
  for (size_t i = 0; i < 8;) {
    size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best) {
      best = end - i;
      compress = i;
    }
    // Jumps past a zero run; otherwise moves on by one piece.
    i = end == i ? i + 1 : end;
  }
  std::string out = "[";
  bool skipping_zeros = false;
  for (size_t i = 0; i < 8; ++i) {
    if (skipping_zeros && address[i] == 0) continue;
    skipping_zeros = false;
    if (compress == i) {
      // Only at the start is "::" written whole; elsewhere the piece before has already written
      // one colon. A run to the end leaves "[1::]".
      out += i == 0 ? "::" : ":";
      skipping_zeros = true;
      continue;
    }
    static constexpr char lower_hex[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (address[i] >> shift) & 0xF;
      // Leading zero digits are dropped, but a piece always shows one digit, so 0 writes "0".
      if (digit != 0 || started || shift == 0) {
        out += lower_hex[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  // A domain also may not hold controls, '%' or DEL.
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// One UTS #46 converter is made on first use and shared by the whole process: nontransitional,
// with the bidi and ContextJ checks. It is null when ICU cannot open it, and then every domain
// that needs it fails.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, void (*)(UIDNA*)> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened =
        uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    return std::unique_ptr<UIDNA, void (*)(UIDNA*)>(U_SUCCESS(status) ? opened : nullptr, &uidna_close);
  }();
  return idna.get();
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  bool plain = true;  // ASCII without punycode labels: lower-casing is all UTS #46 would do
  for (char c : domain) plain = plain && static_cast<unsigned char>(c) < 0x80;
  if (plain) {
    for (std::string_view label : split(domain, '.')) {
      // A label starting "xn--" in any case goes to ICU as well, so its punycode is checked.
      plain = plain && !equals_ignoring_ascii_case(label.substr(0, 4), "xn--");
    }
  }
  // An empty domain fails; a plain one is only lower-cased.
  if (plain) return domain.empty() ? std::nullopt : std::optional(to_lower_ascii(domain));

  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 8) return std::nullopt;
  const auto convert = [&](std::string& out, UIDNAInfo& info, UErrorCode& status) {
    return uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                  static_cast<int32_t>(out.size()), &info, &status);
  };
  // The first try allows 64 bytes over the input. On overflow ICU reports the length it needs, and
  // the conversion is run once more with exactly that room and a fresh info.
  std::string out(domain.size() + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = convert(out, info, status);
  if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
    out.assign(static_cast<size_t>(length), '\0');
    UIDNAInfo retry_info = UIDNA_INFO_INITIALIZER;
    info = retry_info;
    status = U_ZERO_ERROR;
    length = convert(out, info, status);
  }
  // Label and name lengths and hyphen placement are not checked by browsers.
  constexpr uint32_t tolerated = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                  UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                  UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // Any error outside the tolerated ones, or an empty result, rejects the host.
  if (U_FAILURE(status) || (info.errors & ~tolerated) != 0 || length <= 0) return std::nullopt;
  out.resize(static_cast<size_t>(length));
  return out;
}

// The serialised host, or nothing when the text is not a valid host.
std::optional<std::string> parse_host(std::string_view input, bool opaque) {
  // A bracketed host is IPv6, written back in its shortest form with brackets.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  // An opaque host (non-special schemes) gets no IDNA. A forbidden host code point rejects it, and
  // only controls and non-ASCII bytes are percent-encoded.
  if (opaque) {
    std::string out;
    for (char c : input) {
      if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
      append_encoded(out, c, EncodeSet::c0_control);
    }
    return out;
  }
  // Special hosts are percent-decoded before IDNA, and the result is checked afterwards: "a%2Fb"
  // decodes to "a/b", and the '/' rejects the host.
  const auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) return std::nullopt;
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// ---------------------------------------------------------------------------
// Path segments

bool is_windows_drive_letter(std::string_view s) {
  // '|' is accepted as the drive letter's second character; paths normalise it to ':'.
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  // The drive letter must end the text or be followed by '/', '\\', '?' or '#': "C:/x" counts,
  // "C:x" does not.
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// A dot segment may be percent-encoded in either case, so "%2E" counts too.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
         equals_ignoring_ascii_case(s, "%2e%2e");
}

// ---------------------------------------------------------------------------
// The input

std::string_view trim_c0_and_space(std::string_view input) {
  // Every byte up to 0x20 is trimmed, space and all C0 controls alike.
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  return input;
}

// The trimmed input without tabs and line breaks, broken UTF-8 repaired.
std::string prepare_input(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return well_formed_utf8(out);
}

// ---------------------------------------------------------------------------
// The state machine

// A URL while it is being parsed: the path as a list of segments.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<uint16_t> port;
  // Segments without their slashes; "/a/b" is held as "a" and "b".
  std::vector<std::string> path;
  bool has_opaque_path = false;
  // Used instead of `path` when `has_opaque_path` is set, e.g. "a@b" for "mailto:a@b".
  std::string opaque_path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // Splits a `Url`'s path back into segments: "/a/b" gives "a" and "b", "/" gives one empty
  // segment, and an empty path gives none.
  static UrlRecord from(const Url& url) {
    UrlRecord record{url.scheme, url.username, url.password, url.host, url.port, {}, url.opaque_path, {},
                     url.query,  url.fragment};
    if (url.opaque_path) {
      record.opaque_path = url.path;
    } else if (!url.path.empty()) {
      const std::string_view path = url.path[0] == '/' ? std::string_view(url.path).substr(1) : url.path;
      for (std::string_view segment : split(path, '/')) record.path.emplace_back(segment);
    }
    return record;
  }

  // Callable only on an rvalue, since it moves every part out. Each segment is joined with a
  // leading '/', so an empty list gives an empty path.
  Url to_url() && {
    Url url{std::move(scheme), std::move(username), std::move(password), std::move(host), port, {},
            has_opaque_path,   std::move(query),    std::move(fragment)};
    if (has_opaque_path) {
      url.path = std::move(opaque_path);
    } else if (!path.empty()) {
      // The first segment's buffer takes the rest: a path may be megabytes long.
      url.path = std::move(path.front());
      url.path.reserve(url.path.size() + 1);
      url.path.insert(url.path.begin(), '/');
      for (size_t i = 1; i < path.size(); ++i) {
        url.path += '/';
        url.path += path[i];
      }
    }
    return url;
  }
};

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) {
    // Read in place unless a tab or line break is dropped or a broken byte
    // repaired: an input may be megabytes long.
    input = trim_c0_and_space(input);
    // The input is copied only when it has to change; otherwise `input_` views the caller's text,
    // which must outlive the parser.
    if (input.find_first_of("\t\n\r") != std::string_view::npos || !is_valid_utf8(input)) {
      prepared_ = prepare_input(input);
      input = prepared_;
    }
    input_ = input;
    // The base is copied into a record so that its path segments can be taken over and shortened.
    if (base != nullptr) base_ = UrlRecord::from(*base);
  }

  std::optional<Url> run() {
    const auto end = static_cast<std::ptrdiff_t>(input_.size());
    // Every byte is visited a few times at most; the bound only guards against a fault looping forever.
    std::ptrdiff_t steps_left = 8 * end + 64;
    for (;; ++pointer_) {
      if (--steps_left < 0) return std::nullopt;
      // After the last byte, `c` is the end marker.
      const int c = pointer_ < end ? static_cast<unsigned char>(input_[static_cast<size_t>(pointer_)]) : end_of_input;
      if (!step(c)) return std::nullopt;
      // Checked after the step: a state that moved `pointer_` back from the end gets the end
      // marker again on the next round.
      if (pointer_ >= end) break;
    }
    return std::move(url_).to_url();
  }

 private:
  bool special() const { return is_special_scheme(url_.scheme); }
  // A backslash is a slash only for special schemes.
  bool is_slash(int c) const { return c == '/' || (special() && c == '\\'); }

  std::string_view rest_from(std::ptrdiff_t at) const {
    if (at < 0) at = 0;
    return static_cast<size_t>(at) < input_.size() ? std::string_view(input_).substr(static_cast<size_t>(at))
                                                   : std::string_view();
  }
  // The text after the byte being handled.
  std::string_view remaining() const { return rest_from(pointer_ + 1); }

  void shorten_path() {
    // A file URL's lone drive-letter segment such as "C:" is never removed by "..".
    if (url_.scheme == "file" && url_.path.size() == 1 && is_normalized_windows_drive_letter(url_.path[0])) return;
    if (!url_.path.empty()) url_.path.pop_back();
  }

  // Whether the run of scheme characters from the pointer on ends in ":".
  bool scheme_follows() const {
    // "ab+c:x" gives true; "ab/c:" and "abc" give false.
    const std::string_view rest = rest_from(pointer_);
    const auto in_scheme = [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; };
    const auto end = std::find_if_not(rest.begin(), rest.end(), in_scheme);
    return end != rest.end() && *end == ':';
  }

  // A part longer than a few kilobytes is reserved at once, with room for
  // what may be put before it (the path's "/", the scheme and host in
  // `href`), not grown by doubling: a URL may be megabytes long. It runs from
  // the byte at `from` to the first of `ends`.
  void reserve_long_part(std::string& part, std::ptrdiff_t from, std::string_view ends) const {
    constexpr size_t long_part = 4096;
    constexpr size_t room_before = 256;
    const std::string_view rest = rest_from(from);
    // With empty `ends`, find_first_of gives npos and the part runs to the end of the input.
    const size_t length = std::min(rest.find_first_of(ends), rest.size());
    if (length > long_part) part.reserve(length + room_before);
  }

  void start_query(State& next) {
    url_.query = "";
    // The query starts after the '?' at the pointer and ends at the first '#'.
    reserve_long_part(*url_.query, pointer_ + 1, "#");
    next = State::query;
  }
  void start_fragment(State& next) {
    url_.fragment = "";
    reserve_long_part(*url_.fragment, pointer_ + 1, "");
    next = State::fragment;
  }

  // One step of the machine for the byte (or end) `c`; false when the URL is invalid.
  bool step(int c) {
    switch (state_) {
      case State::scheme_start:
        if (is_alpha(c) && !scheme_follows()) {
          state_ = State::no_scheme;  // as the scheme state would find at the run's end, without buffering it
          // Stepping back one makes the loop's increment hand this same byte to the new state; the
          // other `--pointer_` steps work the same way.
          --pointer_;
        } else if (is_alpha(c)) {
          buffer_ += to_lower_ascii(static_cast<char>(c));
          state_ = State::scheme;
        } else {
          state_ = State::no_scheme;
          --pointer_;
        }
        return true;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_ += to_lower_ascii(static_cast<char>(c));
        } else if (c == ':') {
          url_.scheme = std::move(buffer_);
          buffer_.clear();
          if (url_.scheme == "file") {
            state_ = State::file;
          } else if (special() && base_ && base_->scheme == url_.scheme) {
            state_ = State::special_relative_or_authority;
          } else if (special()) {
            state_ = State::special_authority_slashes;
          } else if (!remaining().empty() && remaining().front() == '/') {
            state_ = State::path_or_authority;
            ++pointer_;
          } else {
            // Anything else, as "mailto:a@b", has an opaque path.
            url_.has_opaque_path = true;
            state_ = State::opaque_path;
          }
        } else {
          buffer_.clear();
          state_ = State::no_scheme;
          pointer_ = -1;  // start over from the first byte
        }
        return true;

      case State::no_scheme:
        // Without a scheme a base is needed, and an opaque base accepts only a fragment, as "#x".
        if (!base_ || (base_->has_opaque_path && c != '#')) return false;
        if (base_->has_opaque_path) {
          url_.scheme = base_->scheme;
          url_.has_opaque_path = true;
          url_.opaque_path = base_->opaque_path;
          url_.query = base_->query;
          start_fragment(state_);
        } else {
          // A base with the file scheme makes the input a file URL; any other base makes it
          // relative.
          state_ = base_->scheme == "file" ? State::file : State::relative;
          --pointer_;
        }
        return true;

      case State::special_relative_or_authority:
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::special_authority_ignore_slashes;
          ++pointer_;
        } else {
          state_ = State::relative;
          --pointer_;
        }
        return true;

      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          state_ = State::path;
          --pointer_;
        }
        return true;

      // An empty rest gives the base without its fragment, and "?q" keeps the base's path but
      // replaces its query. Other text drops the base's last segment before the path is read: "c"
      // against "/a/b" gives "/a/c".
      case State::relative:
        url_.scheme = base_->scheme;
        if (is_slash(c)) {
          state_ = State::relative_slash;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            start_query(state_);
          } else if (c == '#') {
            start_fragment(state_);
          } else if (c != end_of_input) {
            url_.query.reset();
            shorten_path();
            state_ = State::path;
            --pointer_;
          }
        }
        return true;

      case State::relative_slash:
        // For special schemes '/' and '\\' both start an authority.
        if (special() && (c == '/' || c == '\\')) {
          state_ = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state_ = State::authority;
        } else {
          // A single slash keeps the base's host and port but starts a new absolute path.
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          state_ = State::path;
          --pointer_;
        }
        return true;

      case State::special_authority_slashes:
        state_ = State::special_authority_ignore_slashes;
        // Consumes "//" when both are there; otherwise the byte is reread, so "http:h" still
        // reaches the authority.
        if (c == '/' && remaining().starts_with('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        return true;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state_ = State::authority;
          --pointer_;
        }
        return true;

      case State::authority:
        // Each '@' takes everything buffered so far as credentials; a later '@' shows the earlier
        // one was part of them, so "%40" is put back in front. The first ':' across all of them
        // splits user from password. "a:b@c@h" gives user "a" and password "b%40c".
        if (c == '@') {
          if (at_sign_seen_) buffer_ = "%40" + buffer_;
          at_sign_seen_ = true;
          for (char b : buffer_) {
            if (b == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            append_encoded(password_token_seen_ ? url_.password : url_.username, b, EncodeSet::userinfo);
          }
          buffer_.clear();
        } else if (c == end_of_input || is_slash(c) || c == '?' || c == '#') {
          if (at_sign_seen_ && buffer_.empty()) return false;  // credentials without a host
          // Steps back over the buffered text and this byte, so the host state rereads the host
          // from its first byte.
          pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
          buffer_.clear();
          state_ = State::host;
        } else {
          buffer_ += static_cast<char>(c);
        }
        return true;

      case State::host:
        // Inside brackets a colon belongs to the IPv6 address, not to a port.
        if (c == ':' && !inside_brackets_) {
          if (buffer_.empty()) return false;
          auto host = parse_host(buffer_, !special());
          if (!host) return false;
          url_.host = std::move(host);
          buffer_.clear();
          state_ = State::port;
        } else if (c == end_of_input || is_slash(c) || c == '?' || c == '#') {
          --pointer_;
          if (special() && buffer_.empty()) return false;
          auto host = parse_host(buffer_, !special());
          if (!host) return false;
          url_.host = std::move(host);
          buffer_.clear();
          state_ = State::path_start;
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          buffer_ += static_cast<char>(c);
        }
        return true;

      case State::port:
        if (is_digit(c)) {
          // Capped at 2^40, so a long digit run fails the range check below without overflowing.
          port_ = std::min<uint64_t>(port_ * 10 + static_cast<uint64_t>(c - '0'), saturated);
          buffer_ += static_cast<char>(c);
        } else if (c == end_of_input || is_slash(c) || c == '?' || c == '#') {
          if (!buffer_.empty()) {
            if (port_ > 65535) return false;
            const auto port = static_cast<uint16_t>(port_);
            if (default_port(url_.scheme) == port) {
              url_.port.reset();
            } else {
              url_.port = port;
            }
            buffer_.clear();
            port_ = 0;
          }
          state_ = State::path_start;
          --pointer_;
        } else {
          return false;
        }
        return true;

      case State::file:
        url_.scheme = "file";
        // A file URL always has a host, at least an empty one.
        url_.host = "";
        if (c == '/' || c == '\\') {
          state_ = State::file_slash;
        } else if (base_ && base_->scheme == "file") {
          url_.host = base_->host;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            start_query(state_);
          } else if (c == '#') {
            start_fragment(state_);
          } else if (c != end_of_input) {
            url_.query.reset();
            // A reference starting with a drive letter replaces the base's whole path; anything
            // else drops only its last segment.
            if (!starts_with_windows_drive_letter(rest_from(pointer_))) {
              shorten_path();
            } else {
              url_.path.clear();
            }
            state_ = State::path;
            --pointer_;
          }
        } else {
          state_ = State::path;
          --pointer_;
        }
        return true;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state_ = State::file_host;
        } else {
          if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_windows_drive_letter(rest_from(pointer_)) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0])) {
              url_.path.push_back(base_->path[0]);
            }
          }
          state_ = State::path;
          --pointer_;
        }
        return true;

      case State::file_host:
        if (c == end_of_input || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer_;
          // A drive letter such as "C:" or "C|" is not a host.
          if (is_windows_drive_letter(buffer_)) {
            state_ = State::path;  // "C|" is a path, not a host; the buffer carries over
          } else if (buffer_.empty()) {
            url_.host = "";
            state_ = State::path_start;
          } else {
            auto host = parse_host(buffer_, false);
            if (!host) return false;
            // A file URL writes "localhost" as an empty host.
            if (*host == "localhost") host = "";
            url_.host = std::move(host);
            buffer_.clear();
            state_ = State::path_start;
          }
        } else {
          buffer_ += static_cast<char>(c);
        }
        return true;

      case State::path_start:
        // A special path takes one leading slash or backslash; the path state sees the rest.
        if (special()) {
          state_ = State::path;
          if (c != '/' && c != '\\') --pointer_;
        } else if (c == '?') {
          start_query(state_);
        } else if (c == '#') {
          start_fragment(state_);
        } else if (c != end_of_input) {
          state_ = State::path;
          if (c != '/') --pointer_;
        }
        return true;

      case State::path:
        if (c == end_of_input || is_slash(c) || c == '?' || c == '#') {
          const bool slash = is_slash(c);
          // ".." removes the last segment, and at the end or before '?' or '#' an empty one is
          // added so the path ends in '/': "/a/b/.." gives "/a/".
          if (is_double_dot(buffer_)) {
            shorten_path();
            if (!slash) url_.path.emplace_back();
          } else if (is_single_dot(buffer_)) {
            if (!slash) url_.path.emplace_back();
          } else {
            // The first segment of a file path is normalised from "C|" to "C:".
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
            url_.path.push_back(std::move(buffer_));
          }
          buffer_.clear();
          if (c == '?') start_query(state_);
          if (c == '#') start_fragment(state_);
        } else {
          // Reserved when a segment starts, sized to the text up to the next path delimiter.
          if (buffer_.empty()) reserve_long_part(buffer_, pointer_, special() ? "/\\?#" : "/?#");
          append_encoded(buffer_, static_cast<char>(c), EncodeSet::path);
        }
        return true;

      case State::opaque_path:
        if (c == '?') {
          start_query(state_);
        } else if (c == '#') {
          start_fragment(state_);
        } else if (c == ' ') {
          // A blank right before the query or fragment would be lost on a second parse.
          const std::string_view rest = remaining();
          // A blank elsewhere stays as it is.
          const bool before_suffix = !rest.empty() && (rest.front() == '?' || rest.front() == '#');
          url_.opaque_path += before_suffix ? "%20" : " ";
        } else if (c != end_of_input) {
          append_encoded(url_.opaque_path, static_cast<char>(c), EncodeSet::c0_control);
        }
        return true;

      case State::query:
        // Each byte is encoded by itself, so it goes straight into the query.
        if (c == '#') {
          start_fragment(state_);
        } else if (c != end_of_input) {
          // Special schemes also encode the single quote in the query.
          append_encoded(*url_.query, static_cast<char>(c), special() ? EncodeSet::special_query : EncodeSet::query);
        }
        return true;

      case State::fragment:
        if (c != end_of_input) append_encoded(*url_.fragment, static_cast<char>(c), EncodeSet::fragment);
        return true;
    }
    // Reached only for a state value outside the enumeration.
    return false;
  }

  std::string prepared_;     // the input when it had to be changed
  std::string_view input_;  // what is read
  std::optional<UrlRecord> base_;
  UrlRecord url_;
  State state_ = State::scheme_start;
  // The text of the scheme, authority, host, port or path segment being read.
  std::string buffer_;
  // The port's value, built digit by digit while `buffer_` holds its digits.
  uint64_t port_ = 0;
  // Set by the first '@' in the authority; later ones put "%40" before their text.
  bool at_sign_seen_ = false;
  // Whether the host has an open '[' not yet closed, so its colons are not ports.
  bool inside_brackets_ = false;
  // Set at the first ':' of the credentials; later bytes go to the password.
  bool password_token_seen_ = false;
  // May drop to -1 so that the loop's increment restarts at byte 0.
  std::ptrdiff_t pointer_ = 0;
};

}  // namespace

// Parses and builds in one expression, so the parser never outlives `input`.
std::optional<Url> parse_url(std::string_view input, const Url* base) { return UrlParser(input, base).run(); }

namespace {
// What stands before the path: the scheme, then the host with what goes with it.
std::string before_path(const Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += '@';
    }
    out += *url.host;
    if (url.port) {
      out += ':';
      out += std::to_string(*url.port);
    }
  } else if (!url.opaque_path && url.path.starts_with("//")) {
    out += "/.";  // keeps an empty first segment from reading as a host
  }
  return out;
}

void append_query_and_fragment(std::string& out, const std::optional<std::string>& query,
                               const std::optional<std::string>& fragment) {
  if (query) {
    out += '?';
    out += *query;
  }
  if (fragment) {
    out += '#';
    out += *fragment;
  }
}
}  // namespace

std::string Url::href() const& {
  // Copies every part and leaves this Url unchanged.
  std::string out = before_path(*this);
  out.reserve(out.size() + path.size() + (query ? query->size() + 1 : 0) + (fragment ? fragment->size() + 1 : 0));
  out += path;
  append_query_and_fragment(out, query, fragment);
  return out;
}

// The longest of path, query and fragment keeps its buffer, and the head and shorter parts are
// inserted around it, so a megabyte query is not copied once more.
std::string Url::href() && {
  // The longest part keeps its buffer and the rest is put around it.
  std::string head = before_path(*this);
  const size_t query_size = query ? query->size() : 0;
  const size_t fragment_size = fragment ? fragment->size() : 0;
  const size_t size = head.size() + path.size() + (query ? query_size + 1 : 0) + (fragment ? fragment_size + 1 : 0);
  std::string out;
  // Ties go to the path, then to the query over the fragment.
  if (path.size() >= query_size && path.size() >= fragment_size) {
    out = std::move(path);
    out.reserve(size);  // without room left by the parser, grown once to the size, not doubled
    out.insert(0, head);
    append_query_and_fragment(out, query, fragment);
  } else if (query_size >= fragment_size) {
    head += path;
    head += '?';
    out = std::move(*query);
    out.reserve(size);
    out.insert(0, head);
    append_query_and_fragment(out, std::nullopt, fragment);
  } else {
    head += path;
    append_query_and_fragment(head, query, std::nullopt);
    head += '#';
    out = std::move(*fragment);
    out.reserve(size);
    out.insert(0, head);
  }
  return out;
}

// An empty host and no host both give "".
std::string Url::host_name() const { return host.value_or(""); }

// A blob URL's origin is that of the URL in its path, when that one parses and `is_http` holds;
// other schemes outside the five below, such as file, give "null".
std::string Url::origin() const {
  if (scheme == "blob") {
    const auto inner = parse_url(path);
    return inner && inner->is_http() ? inner->origin() : "null";
  }
  const bool tuple_origin = scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
  if (!tuple_origin || !host) return "null";
  std::string out = scheme;
  out += "://";
  out += *host;
  if (port) {
    out += ':';
    out += std::to_string(*port);
  }
  return out;
}

// Keeps ASCII letters, digits and "*-._", turns a space into '+' and percent-encodes every other
// byte: "a b&c" gives "a+b%26c".
std::string form_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_alpha(byte) || is_digit(byte) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      append_percent_encoded(out, byte);
    }
  }
  return out;
}

// Joins pairs as "k=v" with '&'; no pairs give an empty text.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += '&';
    out += form_encode(pairs[i].first) + "=" + form_encode(pairs[i].second);
  }
  return out;
}

}  // namespace welm
