/*
 * Finds the Downloads folder from the user-dirs.dirs text. The config folder is XDG_CONFIG_HOME
 * when it is absolute, else HOME/.config, and the last usable XDG_DOWNLOAD_DIR line in the file
 * wins. The environment arrives through a lookup function, so the form without arguments can add
 * the password database's home folder while the other form reads whatever variables it is given.
 */
#include "lib/downloads_folder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "lib/file_io.h"

namespace welm {

namespace fs = std::filesystem;

namespace {

// The key must open the line after leading blanks, so "XDG_DOWNLOAD_DIR =" with a space before the
// equals sign does not match.
constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";

std::string_view trim_start(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The value as the shell would read it: inside double quotes a backslash
// takes the next character literally; unquoted, up to the first blank.
std::string unquote(std::string_view raw) {
  std::string value;
  if (raw.starts_with('"')) {
    for (size_t i = 1; i < raw.size() && raw[i] != '"'; ++i) {
      // A backslash as the very last character is kept as itself, and a quote that is never closed
      // keeps everything after it.
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      value += raw[i];
    }
    return value;
  }
  for (const char c : raw) {
    if (c == ' ' || c == '\t' || c == '\r') break;
    value += c;
  }
  return value;
}

std::optional<fs::path> expand(const std::string& value, const std::optional<fs::path>& home) {
  constexpr std::string_view home_word = "$HOME";
  if (value.starts_with(home_word)) {
    const std::string_view rest = std::string_view(value).substr(home_word.size());
    // "$HOMEdir" is refused rather than read as the home folder plus "dir"; both "$HOME" and
    // "$HOME/" give the home folder itself.
    if (!home || !(rest.empty() || rest.starts_with('/'))) return std::nullopt;
    return rest.size() <= 1 ? *home : *home / fs::path(rest.substr(1));
  }
  if (value.starts_with('/')) return fs::path(value);
  return std::nullopt;  // a relative path means nothing here
}

std::optional<std::string> from_process(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_from_password_database() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // When sysconf gives no positive size, a 16384-byte buffer is used; an entry too large for the
  // buffer makes the call fail and yields nothing.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      !*found->pw_dir)
    return std::nullopt;
  return std::string(found->pw_dir);
}

}  // namespace

std::optional<fs::path> download_dir_from_user_dirs(std::string_view text, const std::optional<fs::path>& home) {
  std::optional<fs::path> found;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = trim_start(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.starts_with(key)) continue;  // comments and other folders
    // A later usable line replaces an earlier one, while an unusable line leaves the earlier value
    // standing.
    if (auto folder = expand(unquote(line.substr(key.size())), home)) found = std::move(folder);
  }
  return found;
}

std::optional<fs::path> downloads_folder(const EnvironmentLookup& environment) {
  std::optional<fs::path> home;
  if (auto value = environment("HOME"); value && !value->empty()) home = fs::path(*value);
  fs::path config;
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  if (auto value = environment("XDG_CONFIG_HOME"); value && value->starts_with('/')) {
    config = *value;
  } else if (home) {
    config = *home / ".config";
  } else {
    return std::nullopt;
  }
  // A missing file, an unreadable one, or one that is not a plain file gives nothing.
  auto text = read_whole_file(config / "user-dirs.dirs");
  if (!text) return std::nullopt;
  return download_dir_from_user_dirs(*text, home);
}

std::optional<fs::path> downloads_folder() {
  return downloads_folder([](const std::string& name) -> std::optional<std::string> {
    auto value = from_process(name);
    // An empty HOME counts as missing.
    if (name == "HOME" && (!value || value->empty())) return home_from_password_database();
    return value;
  });
}

}  // namespace welm
