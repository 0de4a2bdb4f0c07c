#pragma once
// URLs as the WHATWG URL Standard parses and serialises them, and the
// application/x-www-form-urlencoded encoding of the same standard.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace welm {

struct Url {
  std::string scheme;  // lower-case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised: domain (lower-case, punycode), IPv4, or "[IPv6]"
  std::optional<uint16_t> port;     // absent when it is the scheme's default
  std::string path;                 // serialised path ("/a/b"), or the opaque path
  bool opaque_path = false;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  std::string href() const&;      // the serialisation
  // The same from a URL that is given up: its longest part becomes the text
  // without a copy, which a URL of megabytes needs.
  std::string href() &&;
  std::string host_name() const;  // host or ""
  std::string origin() const;     // "scheme://host[:port]" for http(s), ws(s), ftp, else "null"
  bool is_http() const { return scheme == "http" || scheme == "https"; }
};

// Parses `input` (surrounding C0 controls and blanks trimmed, tabs and newlines
// dropped), against `base` when given. Nothing when the URL is invalid.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The form encoding of one text (spaces become "+", upper-case hex escapes).
std::string form_encode(std::string_view text);
// "k=v&k2=v2", each side form-encoded.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace welm
