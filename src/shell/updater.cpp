/*
 * Checks a release feed for a newer version, then installs it by downloading, verifying and
 * swapping the program file. check_for_update fetches the feed with a size limit and hands its
 * text to read_release_feed, which yields an UpdateOffer only for a newer version with a package
 * for this platform. download_and_install refuses a bad key, a mismatched signature key or a
 * refused trusted comment before downloading anything. download_to then streams the package into a
 * PrivateFolder, and only a verified ELF file replaces the executable. Every address passes
 * allowed_address, including the final one after the request.
 */
#include "shell/updater.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "lib/file_io.h"
#include "lib/json_document.h"
#include "lib/url.h"
#include "shell/minisign.h"
#include "shell/release_comment.h"
#include "shell/self_install.h"
#include "shell/semantic_version.h"

namespace welm {

namespace {

// 1 << 20 is 1,048,576 bytes for the feed and 512 << 20 is 536,870,912 bytes for a package. The
// package limit is checked against both the announced length and the bytes counted so far.
constexpr size_t max_feed_bytes = 1 << 20;
constexpr std::uint64_t max_package_bytes = std::uint64_t{512} << 20;

const std::string unreachable = "Update-Server nicht erreichbar";
const std::string bad_feed = "Ungültige Update-Liste";
const std::string address_not_allowed = "Update-Adresse nicht erlaubt: nur HTTPS";
const std::string bad_signature = "Signatur des Updates ungültig – nichts installiert";
const std::string bad_key = "Update-Schlüssel des Programms ungültig – nichts installiert";
const std::string not_program = "Update-Paket ist kein Linux-Programm – nichts installiert";

std::string download_failed(const std::string& detail) { return "Update konnte nicht geladen werden: " + detail; }

// HTTPS only; plain HTTP just for the own machine (local test servers). Read
// by the same URL parser as the HTTP client's, so both see the same address.
bool allowed_address(const std::string& url) {
  // Only the scheme and host are checked: https anywhere, or http to one of the three loopback
  // host names listed. An address without a host is refused.
  const auto parsed = parse_url(url);
  if (!parsed || parsed->host_name().empty()) return false;
  const std::string host = parsed->host_name();
  return parsed->scheme == "https" ||
         (parsed->scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]"));
}

// Only statuses 200 to 299 count as success, so any other status that reaches here fails.
bool success_status(int status) { return status >= 200 && status < 300; }

// An optional text field of the feed: absent and null count as empty.
std::optional<std::string> optional_text(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  // Absent or null yields an empty string, and a value of another type yields none, which the
  // callers treat as a bad feed.
  if (found == object.end() || found->is_null()) return std::string();
  if (!found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A folder only this user can enter, removed with everything in it.
class PrivateFolder {
 public:
  static std::optional<PrivateFolder> make() {
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "welm-update-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700; on failure errno
    // is left for the caller's message.
    if (!::mkdtemp(pattern.data())) return std::nullopt;
    return PrivateFolder(pattern);
  }
  // The moved-from object clears its path, so only one destructor removes the folder.
  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  ~PrivateFolder() {
    std::error_code ignored;
    // Removal errors are ignored, since a destructor has no way to report them.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// The page's handler must not be able to break a download half-way.
void report(const std::function<void(const ProgressEvent&)>& on_event, const ProgressEvent& event) {
  // Without a handler nothing is reported, and any exception from the handler is swallowed so the
  // transfer goes on.
  if (!on_event) return;
  try {
    on_event(event);
  } catch (...) {
  }
}

Result<std::uint64_t, std::string> download_to(const HttpClient& client, const std::string& url,
                                               const std::filesystem::path& file,
                                               const std::function<void(const ProgressEvent&)>& on_event) {
  // O_EXCL and O_NOFOLLOW make the open fail if the name already exists or is a symbolic link, and
  // mode 0600 keeps the file to this user.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("Update konnte nicht gespeichert werden: " + std::generic_category().message(errno));

  std::optional<std::string> refusal;
  std::optional<std::uint64_t> expected;
  std::uint64_t received = 0;
  HttpRequest request;
  request.url = url;
  // Uncompressed, so that the announced size is the size of what arrives.
  request.headers = {{"Accept", "application/octet-stream"}, {"Accept-Encoding", "identity"}};
  auto exchange = client.send(
      request,
      [&](const ResponseHead& head) {
        // Checked before any body arrives: the final address, the status, and an announced size
        // over the limit. A refusal stops the exchange, and no Started event is sent.
        if (!allowed_address(head.final_url)) {
          refusal = address_not_allowed;
        } else if (!success_status(head.status)) {
          refusal = download_failed("Server antwortet mit Fehler " + std::to_string(head.status));
        } else if (expected = head.announced_length(); expected && *expected > max_package_bytes) {
          refusal = download_failed("Paket zu groß");
        }
        if (refusal) return Flow::stop;
        report(on_event, {ProgressEvent::Kind::started, expected, 0});
        return Flow::next;
      },
      [&](std::string_view chunk) {
        // Counted before writing, so a chunk that pushes the total past the limit is never
        // written.
        received += chunk.size();
        if (received > max_package_bytes) {
          refusal = download_failed("Paket zu groß");
          return Flow::stop;
        }
        if (const auto failure = write_all(fd, chunk)) {
          refusal = "Update konnte nicht gespeichert werden: " + std::generic_category().message(failure->code);
          return Flow::stop;
        }
        report(on_event, {ProgressEvent::Kind::progress, std::nullopt, chunk.size()});
        return Flow::next;
      });
  // fsync runs whatever happened, but its result matters only after the other checks pass.
  const bool stored = ::fsync(fd) == 0;
  ::close(fd);
  // The checks run in this order: a failed exchange, a refusal from a callback, a body error or a
  // count differing from the announced size (announced 1000, received 999 is incomplete), then a
  // failed fsync. Finished is reported only when all of them pass.
  if (!exchange) return fail(download_failed("Server nicht erreichbar"));
  if (refusal) return fail(*refusal);
  if (exchange->body_error || (expected && received != *expected)) return fail(download_failed("Download unvollständig"));
  if (!stored) return fail(std::string("Update konnte nicht gespeichert werden"));
  report(on_event, {ProgressEvent::Kind::finished, std::nullopt, 0});
  return received;
}

bool is_linux_program(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  // A file shorter than four bytes fails the read and counts as no program.
  return in.read(magic, sizeof magic) && std::string_view(magic, 4) == "\x7f" "ELF";
}

}  // namespace

nlohmann::json UpdateOffer::to_json() const { return {{"version", version}, {"body", body}, {"date", pub_date}}; }

nlohmann::json ProgressEvent::to_json() const {
  switch (kind) {
    case Kind::started: {
      nlohmann::json data = nlohmann::json::object();
      // contentLength is left out when the server announced no size, which leaves the data object
      // empty.
      if (content_length) data["contentLength"] = *content_length;
      return {{"event", "Started"}, {"data", data}};
    }
    case Kind::progress: return {{"event", "Progress"}, {"data", {{"chunkLength", chunk_length}}}};
    case Kind::finished: break;
  }
  return {{"event", "Finished"}};
}

// Chosen at compile time by the target architecture, with a fallback key for any other
// architecture.
std::string_view update_platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#else
  return "linux-unknown";
#endif
}

HttpClientSettings update_client_settings() {
  // Starts from the API client's settings and changes only the timeouts: 30 minutes in total and
  // 30 seconds to connect.
  HttpClientSettings settings = api_client_settings();
  settings.total_timeout = std::chrono::minutes(30);
  settings.connect_timeout = std::chrono::seconds(30);
  return settings;
}

Result<std::optional<UpdateOffer>, std::string> check_for_update(const HttpClient& client,
                                                                 const std::string& feed_url,
                                                                 const std::string& running_version,
                                                                 const std::string& platform_key) {
  // The running version is parsed first, so a malformed one fails before any request is made.
  const auto running = parse_semantic_version(running_version);
  if (!running) return fail("Laufende Version ungültig: " + running_version);
  if (!allowed_address(feed_url)) return fail(address_not_allowed);

  HttpRequest request;
  request.url = feed_url;
  request.headers = {{"Accept", "application/json"}};
  const auto response = client.fetch(request, max_feed_bytes);
  if (!response) return fail(unreachable);
  // The address is checked again after the fetch, because the final address can differ from the
  // requested one.
  if (!allowed_address(response->head.final_url)) return fail(address_not_allowed);
  if (!success_status(response->head.status)) {
    return fail("Update-Server antwortet mit Fehler " + std::to_string(response->head.status));
  }
  // A feed cut off at max_feed_bytes counts as invalid rather than being parsed in part.
  if (response->body_error || response->truncated) return fail(bad_feed);
  return read_release_feed(response->body, *running, platform_key);
}

Result<std::optional<UpdateOffer>, std::string> read_release_feed(std::string_view text,
                                                                  const SemanticVersion& running,
                                                                  std::string_view platform_key) {
  const auto document = parse_json_document(text);
  if (!document || !document->is_object()) return fail(bad_feed);
  const nlohmann::json& feed = *document;
  const auto version_field = feed.find("version");
  if (version_field == feed.end() || !version_field->is_string()) return fail(bad_feed);
  const auto version = parse_semantic_version(version_field->get<std::string>());
  if (!version) return fail(bad_feed);
  // A version that is not newer returns no offer before the other fields are read, so a stale feed
  // with malformed notes is not an error.
  if (!(*version > running)) return std::optional<UpdateOffer>();

  const auto notes = optional_text(feed, "notes");
  const auto pub_date = optional_text(feed, "pub_date");
  const auto platforms = feed.find("platforms");
  if (!notes || !pub_date || platforms == feed.end() || !platforms->is_object()) return fail(bad_feed);
  // A release without a package for this system is no offer here.
  const auto entry = platforms->find(std::string(platform_key));
  if (entry == platforms->end()) return std::optional<UpdateOffer>();
  if (!entry->is_object()) return fail(bad_feed);
  const auto url = optional_text(*entry, "url");
  const auto signature = optional_text(*entry, "signature");
  // url and signature must both be non-empty, and the package address must already pass
  // allowed_address here.
  if (!url || !signature || url->empty() || signature->empty() || !allowed_address(*url)) return fail(bad_feed);

  return std::optional<UpdateOffer>(
      UpdateOffer{version_field->get<std::string>(), *notes, *pub_date, *url, *signature});
}

Result<Installed, std::string> download_and_install(const HttpClient& client, const UpdateOffer& offer,
                                                    std::string_view public_key, std::string_view running_version,
                                                    const std::filesystem::path& target_executable,
                                                    const std::function<void(const ProgressEvent&)>& on_event) {
  // Everything that can be refused without the package is refused before downloading it.
  const auto key = parse_minisign_public_key(public_key);
  if (!key) return fail(bad_key);
  const auto signature = parse_minisign_signature(offer.signature);
  // The signature must carry the same key id as the public key, or it is refused without
  // downloading.
  if (!signature || signature->key_id != key->key_id) return fail(bad_signature);
  // An older release, properly signed, must not come back as an update. The
  // comment read here is the one the verification below vouches for.
  if (auto refusal = refuse_signed_release(signature->trusted_comment, offer.version, running_version,
                                           update_platform_key())) {
    return fail(std::move(*refusal));
  }
  if (!allowed_address(offer.url)) return fail(address_not_allowed);
  // Whether the executable can be replaced is settled before the download starts.
  const auto target = replaceable_file(target_executable);
  if (!target) return fail(target.error());

  auto folder = PrivateFolder::make();
  // errno still holds the reason left by the failed mkdtemp.
  if (!folder) return fail("Update konnte nicht gespeichert werden: " + std::generic_category().message(errno));
  const auto package = folder->path() / "package";
  // On failure the partial package goes away with the folder when folder leaves scope.
  if (auto downloaded = download_to(client, offer.url, package, on_event); !downloaded) {
    return fail(downloaded.error());
  }

  // Verification reads the stored file, and its result becomes the trusted comment returned in
  // Installed.
  const auto verified = verify_minisign_file(*key, *signature, package);
  if (!verified) return fail(bad_signature);
  if (!is_linux_program(package)) return fail(not_program);

  // Reached only after the signature and ELF checks, so a refused package never touches the
  // target.
  const auto replaced = replace_executable(*target, package);
  if (!replaced) return fail(replaced.error());
  return Installed{offer.version, *replaced, *verified};
}

}  // namespace welm
