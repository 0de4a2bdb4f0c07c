/*
 * Reads version and platform from a package signature's comment and decides from them whether the
 * package may be installed, returning a German reason when it may not.
 */
#include "shell/release_comment.h"

#include "shell/semantic_version.h"

namespace welm {

namespace {

constexpr std::string_view separators = " \t";

}  // namespace

std::optional<ReleaseComment> parse_release_comment(std::string_view trusted_comment) {
  std::optional<std::string> version;
  std::optional<std::string> platform;
  while (!trusted_comment.empty()) {
    const size_t start = trusted_comment.find_first_not_of(separators);
    if (start == std::string_view::npos) break;
    trusted_comment.remove_prefix(start);
    // Each pass takes one word up to the next space or tab; a word without a colon is skipped.
    const size_t end = trusted_comment.find_first_of(separators);
    const std::string_view field = trusted_comment.substr(0, end);
    trusted_comment.remove_prefix(field.size());
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = field.substr(0, colon);
    // Split at the first colon, so "version:1:2" keeps "1:2" as its value, which the version
    // parser later refuses.
    const std::string value(field.substr(colon + 1));
    // A field named twice could be read either way: such a comment vouches for nothing.
    if (key == "version") {
      if (version) return std::nullopt;
      version = value;
    } else if (key == "platform") {
      if (platform) return std::nullopt;
      platform = value;
    }
  }
  // An empty value such as "version:" counts as naming no version.
  if (!version || version->empty()) return std::nullopt;
  return ReleaseComment{*version, platform.value_or(std::string())};
}

std::optional<std::string> refuse_signed_release(std::string_view trusted_comment, std::string_view offered_version,
                                                 std::string_view running_version, std::string_view platform_key) {
  const auto comment = parse_release_comment(trusted_comment);
  if (!comment) return std::string("Signatur nennt keine Version des Updates – nichts installiert");
  const auto signed_version = parse_semantic_version(comment->version);
  const auto offered = parse_semantic_version(offered_version);
  // Compared by precedence, so build metadata and a leading v do not matter: "v1.2.0+x" equals
  // "1.2.0".
  if (!signed_version || !offered || !(*signed_version == *offered)) {
    return "Signierte Version " + comment->version + " ist nicht die angebotene " + std::string(offered_version) +
           " – nichts installiert";
  }
  const auto running = parse_semantic_version(running_version);
  // Strictly newer: signed 1.2.0 is refused over running 1.2.0 but allowed over running
  // 1.2.0-beta.1, since a release ranks above its pre-releases.
  if (!running || !(*signed_version > *running)) {
    return "Signierte Version " + comment->version + " ist nicht neuer als " + std::string(running_version) +
           " – nichts installiert";
  }
  // A comment naming no platform passes for any platform.
  if (!comment->platform.empty() && comment->platform != platform_key) {
    return "Update-Paket ist für " + comment->platform + ", nicht für " + std::string(platform_key) +
           " – nichts installiert";
  }
  return std::nullopt;
}

}  // namespace welm
