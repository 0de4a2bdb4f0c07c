// Keys and signatures of update packages. Input: a public key (line, file or
// base64 file), a line "=====", then a signature file (as text or base64).
// Both are parsed; when both parse, the signature is checked against a small
// package file, and a signature that verifies answers its trusted comment.
#include <fstream>

#include "fuzz_support.h"
#include "scratch_folder.h"
#include "shell/minisign.h"

namespace {

// The bytes that the seed signatures sign.
const std::filesystem::path& package_file() {
  static const std::filesystem::path file = [] {
    const auto path = welm::fuzz::scratch_folder() / "package";
    std::ofstream(path, std::ios::binary) << "welm fuzz package\n";
    return path;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [key_text, signature_text] = welm::fuzz::split_once(welm::fuzz::input_text(data, size), "\n=====\n");
  const auto key = welm::parse_minisign_public_key(key_text);
  const auto signature = welm::parse_minisign_signature(signature_text);
  if (!key || !signature) return 0;
  const auto verified = welm::verify_minisign_file(*key, *signature, package_file());
  if (verified) FUZZ_CHECK(*verified == signature->trusted_comment);
  return 0;
}
