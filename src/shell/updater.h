#pragma once
// The updater: reads the release feed, and downloads, verifies and installs
// a newer version of the program. No window code here; the bridge runs these
// calls off the main thread and forwards the results to the page.
//
// Release feed ("latest.json" on the product's web host):
//   {"version": "1.1.0", "notes": "…", "pub_date": "2025-01-01T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…/welm", "signature": "…"},
//                  "windows-x86_64": {…}}}
// `signature` holds the package's minisign signature file (".minisig"),
// either as its text or, as release tools usually write it, base64-encoded.
// Its trusted comment names the package's version and platform (see
// release_comment.h): the feed is not signed, the signature is.
// On Linux the package is the new executable itself.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/http_client.h"
#include "lib/result.h"
#include "shell/semantic_version.h"

namespace welm {

// The feed's path on the product's web host (ServiceOrigins::release).
inline constexpr std::string_view release_feed_path = "/latest.json";

struct UpdateOffer {
  std::string version;
  std::string body;  // the release notes
  std::string pub_date;
  std::string url;        // of the package
  std::string signature;  // as it stands in the feed

  // What the page's `check` resolves with: {version, body, date}.
  nlohmann::json to_json() const;
};

struct ProgressEvent {
  enum class Kind { started, progress, finished };
  Kind kind = Kind::started;
  std::optional<std::uint64_t> content_length;  // started: the size, when the server says
  std::uint64_t chunk_length = 0;               // progress: the bytes just received

  // The page's form: {"event": "Started", "data": {"contentLength": 1000}},
  // {"event": "Progress", "data": {"chunkLength": 333}}, {"event": "Finished"}.
  nlohmann::json to_json() const;
};

struct Installed {
  std::string version;
  std::filesystem::path path;   // the replaced program file
  std::string trusted_comment;  // of the verified signature
};

// This build's key in the feed's `platforms`, such as "linux-x86_64".
std::string_view update_platform_key();

// The compiled-in public key (build setting WELM_UPDATE_PUBKEY).
std::string_view compiled_update_public_key();

// Settings for a client that downloads packages: the api client's user agent,
// with time for a large download on a slow line.
HttpClientSettings update_client_settings();

// Reads the feed. No offer when its version is not newer (semantic version
// precedence) than `running_version`, or when it has no package for
// `platform_key`. Fails with a German text when the feed cannot be reached or
// is not a valid feed.
Result<std::optional<UpdateOffer>, std::string> check_for_update(const HttpClient& client,
                                                                 const std::string& feed_url,
                                                                 const std::string& running_version,
                                                                 const std::string& platform_key);

// The feed's whole text read as check_for_update reads it, for a program
// running `running`.
Result<std::optional<UpdateOffer>, std::string> read_release_feed(std::string_view text,
                                                                  const SemanticVersion& running,
                                                                  std::string_view platform_key);

// Downloads the offer's package into a private temporary folder, reporting
// Started, Progress per piece and Finished through `on_event` (on the calling
// thread), verifies its signature with `public_key` (any form that
// parse_minisign_public_key takes) and only then replaces
// `target_executable` atomically. The signature's trusted comment must name
// the offered version, newer than `running_version`, and no other platform
// than this build's. Blocks until done. Fails with a German text (no trailing
// full stop: the page appends its own sentence) and then leaves
// `target_executable` unchanged.
Result<Installed, std::string> download_and_install(const HttpClient& client, const UpdateOffer& offer,
                                                    std::string_view public_key, std::string_view running_version,
                                                    const std::filesystem::path& target_executable,
                                                    const std::function<void(const ProgressEvent&)>& on_event);

}  // namespace welm
