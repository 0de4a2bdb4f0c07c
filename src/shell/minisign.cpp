/*
 * Reads minisign public keys and signature files, plain or base64-wrapped, into fixed byte arrays,
 * then checks a file against them. The two parsers only check layout and sizes;
 * verify_minisign_file then matches key ids, checks the file signature (over a BLAKE2b hash or the
 * raw bytes) and finally the global signature that binds the trusted comment. Every failure comes
 * back as a German message rather than an exception.
 */
#include "shell/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace welm {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// sodium_init runs once, on first use; a function-local static is initialised exactly once even
// when several threads call this.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Strict base64 (standard alphabet, padded): no spaces, nothing left over.
std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  // Every 4 characters decode to at most 3 bytes, plus slack: a 56-character key line gets 45
  // bytes and decodes to 42.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  size_t length = 0;
  const char* end = nullptr;
  // end pointing short of the text's end means characters were left undecoded, which is refused as
  // well.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The lines of a key or signature file; a trailing line break and "\r" are dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Signature and key files may come base64-encoded as a whole (the usual form
// in release feeds and build settings); anything else is taken as it is.
std::string unwrap_base64_file(std::string_view text) {
  // Only text not already starting like a minisign file is tried as base64. The decoded form is
  // taken only if it starts with the untrusted-comment line; otherwise the original text is parsed
  // and fails there.
  if (!starts_with(text, untrusted_prefix)) {
    std::string_view trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' '))
      trimmed.remove_suffix(1);
    if (auto decoded = from_base64(trimmed)) {
      std::string inner(decoded->begin(), decoded->end());
      if (starts_with(inner, untrusted_prefix)) return inner;
    }
  }
  return std::string(text);
}

template <size_t N>
void copy_into(std::array<unsigned char, N>& target, const std::vector<unsigned char>& bytes, size_t from) {
  // No bounds check: callers have checked the vector's size against from + N first.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), N, target.begin());
}

}  // namespace

Result<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text) {
  if (!sodium_ready()) return fail(std::string("Kryptobibliothek nicht verfügbar"));
  const std::string file = unwrap_base64_file(text);
  const auto lines = lines_of(file);
  std::string_view key_line;
  // A single line is the bare key; two lines must be the comment line followed by the key.
  if (lines.size() == 1) {
    key_line = lines[0];
  } else if (lines.size() == 2 && starts_with(lines[0], untrusted_prefix)) {
    key_line = lines[1];
  } else {
    return fail(std::string("Öffentlicher Schlüssel fehlerhaft"));
  }
  const auto bytes = from_base64(key_line);
  // 42 bytes are 2 algorithm bytes "Ed", an 8-byte key id at offset 2 and the 32-byte key at
  // offset 10.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return fail(std::string("Öffentlicher Schlüssel fehlerhaft"));
  }
  MinisignPublicKey key;
  copy_into(key.key_id, *bytes, 2);
  copy_into(key.key, *bytes, 10);
  return key;
}

Result<MinisignSignature, std::string> parse_minisign_signature(std::string_view text) {
  const std::string file = unwrap_base64_file(text);
  const auto lines = lines_of(file);
  // Exactly four lines: comment, signature, trusted comment, global signature.
  if (lines.size() != 4 || !starts_with(lines[0], untrusted_prefix) || !starts_with(lines[2], trusted_prefix)) {
    return fail(std::string("Signaturdatei fehlerhaft"));
  }
  const auto bytes = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // 74 bytes are 2 algorithm bytes, the 8-byte key id and the 64-byte signature; the global
  // signature is 64 bytes alone.
  if (!bytes || bytes->size() != 74 || !global || global->size() != 64 || (*bytes)[0] != 'E') {
    return fail(std::string("Signaturdatei fehlerhaft"));
  }
  MinisignSignature signature;
  if ((*bytes)[1] == 'D') {
    signature.prehashed = true;
  } else if ((*bytes)[1] == 'd') {
    signature.prehashed = false;
  } else {
    return fail(std::string("Signaturdatei fehlerhaft"));
  }
  copy_into(signature.key_id, *bytes, 2);
  copy_into(signature.signature, *bytes, 10);
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  copy_into(signature.global_signature, *global, 0);
  return signature;
}

Result<std::string, std::string> verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                      const std::filesystem::path& file) {
  if (!sodium_ready()) return fail(std::string("Kryptobibliothek nicht verfügbar"));
  // Checked before reading the file, so a signature made by another key fails with its own
  // message.
  if (signature.key_id != key.key_id) return fail(std::string("Signatur stammt von einem anderen Schlüssel"));

  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(std::string("Datei nicht lesbar"));
  std::vector<unsigned char> message;
  // Prehashed files are streamed in 64 KiB chunks into a 64-byte hash, so a large package never
  // sits whole in memory; the legacy form reads the entire file.
  if (signature.prehashed) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buffer(1 << 16);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                static_cast<unsigned long long>(in.gcount()));
    }
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&state, message.data(), message.size());
  } else {
    message.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Reaching end of file sets eof and fail but not bad; only a real read error lands here.
  if (in.bad()) return fail(std::string("Datei nicht lesbar"));

  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(), key.key.data()) != 0) {
    return fail(std::string("Signatur passt nicht zur Datei"));
  }
  // The global signature covers the 64 signature bytes followed by the trusted comment as stored,
  // without its prefix.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return fail(std::string("Vertrauenswürdiger Kommentar verfälscht"));
  }
  return signature.trusted_comment;
}

}  // namespace welm
