#pragma once
// Verifying minisign signatures (Ed25519, libsodium): the form in which
// release packages are signed (`minisign -S`).
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace welm {

struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
  // "ED": signs the BLAKE2b-512 hash of the file (minisign's default);
  // "Ed": the legacy form, signs the file itself.
  bool prehashed = true;
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;  // without the "trusted comment: " prefix
  std::array<unsigned char, 64> global_signature{};  // over signature || trusted comment
};

// Takes the key line alone ("RWQ…", 56 characters), the whole public key
// file, or that file in base64 (152 characters, the form of the build setting).
Result<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view text);

// Takes the whole signature file (".minisig"), or that file in base64.
Result<MinisignSignature, std::string> parse_minisign_signature(std::string_view text);

// Checks the key id, the signature over the file and the global signature
// over the trusted comment; answers the trusted comment.
Result<std::string, std::string> verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                      const std::filesystem::path& file);

}  // namespace welm
