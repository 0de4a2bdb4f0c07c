#pragma once
// Test helpers: a private scratch folder, running a program without a shell,
// and minisign key pairs made at test time (the release key never appears here).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace welm::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / "welm-test-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // Folders a test made read-only must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a program (searched in PATH) with its output discarded; answers its exit code.
inline int run_quietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A minisign key pair without password, made by the minisign tool.
struct KeyPair {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;

  static KeyPair make(const std::filesystem::path& folder, const std::string& name) {
    KeyPair pair{folder / (name + ".pub"), folder / (name + ".key")};
    if (run_quietly({"minisign", "-G", "-W", "-p", pair.public_file.string(), "-s", pair.secret_file.string()}) != 0) {
      pair.public_file.clear();
    }
    return pair;
  }
  bool ok() const { return !public_file.empty(); }
  // The key line alone, as `minisign -P` takes it.
  std::string public_line() const {
    std::string text = read_file(public_file);
    text = text.substr(text.find('\n') + 1);
    return text.substr(0, text.find('\n'));
  }
  std::string public_file_text() const { return read_file(public_file); }

  // The text of the signature file for `file`, or empty when signing failed.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy = false) const {
    const std::string signature_file = file.string() + ".minisig";
    std::vector<std::string> args = {"minisign", "-S", "-s", secret_file.string(), "-m", file.string(),
                                     "-x", signature_file, "-t", trusted_comment};
    if (legacy) args.push_back("-l");
    if (run_quietly(args) != 0) return {};
    return read_file(signature_file);
  }
};

}  // namespace welm::test
