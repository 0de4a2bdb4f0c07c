/*
 * Tests the minisign reader and checker against keys and signatures made by the minisign tool in a
 * scratch folder. parse_minisign_public_key and parse_minisign_signature accept both plain and
 * base64 forms. verify_minisign_file checks a file against a parsed key and signature, answering
 * the trusted comment or a German error text. Each test gets fresh keys and a 3004-byte file from
 * SetUp.
 */
#include "shell/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "shell/signing_tools.h"
#include "shell/updater.h"

namespace welm {
namespace {

using test::KeyPair;
using test::ScratchFolder;

std::string base64(const std::string& bytes) {
  // The encoded length libsodium reports counts a terminating zero, which sodium_bin2base64 writes
  // into the last byte.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    key = KeyPair::make(scratch.path(), "release");
    other = KeyPair::make(scratch.path(), "other");
    // Both key pairs come from the external tool, so the test stops here if it could not run.
    ASSERT_TRUE(key.ok() && other.ok()) << "the minisign tool is needed (Debian package minisign)";
    file = scratch.path() / "package";
    test::write_file(file, std::string("\x7f" "ELF", 4) + std::string(3000, 'x'));
  }

  MinisignPublicKey public_key(const KeyPair& pair) const {
    auto parsed = parse_minisign_public_key(pair.public_line());
    EXPECT_TRUE(parsed) << parsed.error();
    // On a parse failure the EXPECT above records it, and a default key is handed back so the test
    // can go on.
    return parsed ? *parsed : MinisignPublicKey{};
  }

  ScratchFolder scratch;
  KeyPair key;
  KeyPair other;
  std::filesystem::path file;
};

TEST_F(Minisign, PublicKeyFormsAgree) {
  const auto line = parse_minisign_public_key(key.public_line());
  ASSERT_TRUE(line);
  // The public key file, that whole file in base64, and the bare key line must all yield the same
  // key and key id.
  for (const std::string& form : {key.public_file_text(), base64(key.public_file_text()), key.public_line() + "\n"}) {
    const auto parsed = parse_minisign_public_key(form);
    ASSERT_TRUE(parsed) << form;
    EXPECT_EQ(parsed->key, line->key);
    EXPECT_EQ(parsed->key_id, line->key_id);
  }
  EXPECT_EQ(base64(key.public_file_text()).size(), 152u);
}

TEST(MinisignKey, CompiledKeyIsAValidPublicKey) {
  EXPECT_EQ(compiled_update_public_key().size(), 152u);
  EXPECT_TRUE(parse_minisign_public_key(compiled_update_public_key()));
}

TEST(MinisignKey, RejectsMalformedKeys) {
  const std::string line = "RWQVrpUH+L6zJGXvhJgkTnYczQvKumiG897UmombgyMXDiThEZpsq+SV";
  ASSERT_TRUE(parse_minisign_public_key(line));
  // The cases are: empty, cut short, too long, wrong leading characters, a bad last character, two
  // key lines, a first line that is not an untrusted comment, and a base64 text that is no key.
  for (const std::string& text :
       {std::string(), line.substr(0, 40), line + "AAAA", "RU" + line.substr(2), line.substr(0, 55) + "!",
        "untrusted comment: x\n" + line + "\n" + line, "a comment\n" + line, std::string("bm90IGEga2V5")}) {
    EXPECT_FALSE(parse_minisign_public_key(text)) << text;
  }
}

TEST_F(Minisign, VerifiesBothSignatureFormsAndAnswersTheTrustedComment) {
  // With legacy the tool signs the file itself; otherwise the parser must report the signature as
  // prehashed.
  for (const bool legacy : {false, true}) {
    const std::string text = key.sign(file, "welm 1.1.0", legacy);
    for (const std::string& form : {text, base64(text)}) {
      const auto signature = parse_minisign_signature(form);
      ASSERT_TRUE(signature) << signature.error();
      EXPECT_EQ(signature->prehashed, !legacy);
      const auto verified = verify_minisign_file(public_key(key), *signature, file);
      ASSERT_TRUE(verified) << verified.error();
      EXPECT_EQ(*verified, "welm 1.1.0");
    }
  }
}

TEST_F(Minisign, RefusesEveryTampering) {
  for (const bool legacy : {false, true}) {
    const std::string text = key.sign(file, "welm 1.1.0", legacy);
    std::string forged_comment = text;
    // Ten characters: only the version in the trusted comment is swapped, and the signature lines
    // are left untouched.
    forged_comment.replace(forged_comment.find("welm 1.1.0"), 10, "welm 9.9.9");

    const auto good = parse_minisign_signature(text);
    const auto forged = parse_minisign_signature(forged_comment);
    ASSERT_TRUE(good && forged);
    EXPECT_EQ(verify_minisign_file(public_key(key), *forged, file).error(), "Vertrauenswürdiger Kommentar verfälscht");
    EXPECT_EQ(verify_minisign_file(public_key(other), *good, file).error(),
              "Signatur stammt von einem anderen Schlüssel");

    // Another key that claims the right key id still fails on the signature.
    auto impostor = public_key(other);
    impostor.key_id = public_key(key).key_id;
    EXPECT_EQ(verify_minisign_file(impostor, *good, file).error(), "Signatur passt nicht zur Datei");

    std::string bytes = test::read_file(file);
    // One flipped bit in the middle of the file must make the signature fail.
    bytes[1000] ^= 0x01;
    test::write_file(scratch.path() / "flipped", bytes);
    EXPECT_EQ(verify_minisign_file(public_key(key), *good, scratch.path() / "flipped").error(),
              "Signatur passt nicht zur Datei");
    EXPECT_EQ(verify_minisign_file(public_key(key), *good, scratch.path() / "missing").error(), "Datei nicht lesbar");
  }
}

TEST_F(Minisign, RejectsMalformedSignatureFiles) {
  const std::string text = key.sign(file, "c");
  // Rebuilds the signature text from count of its lines, starting at first, with each line ending
  // in a newline.
  const auto lines_from = [&](size_t first, size_t count) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string out;
    for (size_t i = first; i < first + count && i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
  };
  std::string wrong_algorithm = text;
  wrong_algorithm[text.find('\n') + 2] = 'X';  // "RU…" names no known algorithm
  // The cases are: the first three lines only, the last three only, four lines plus an extra one,
  // a corrupted second line, and a base64 text that holds only a comment line.
  for (const std::string& bad : {std::string(), std::string("garbage"), lines_from(0, 3), lines_from(1, 3),
                                 lines_from(0, 4) + "extra line\n", wrong_algorithm, base64("untrusted comment: x\n")}) {
    EXPECT_FALSE(parse_minisign_signature(bad)) << bad;
  }
}

}  // namespace
}  // namespace welm
