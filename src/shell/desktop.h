#pragma once
// What the shell's operations ask of the platform: calls into the toolkit,
// and which program file runs and which update key it trusts. Called on the
// main loop.
#include <functional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace welm {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Hands `uri` to the system's handler for its scheme; the caller has checked the scope.
  virtual Result<Nothing, std::string> open_uri(const std::string& uri) = 0;
  // Shows the absolute `path` in the file manager; `done` runs with the outcome,
  // at once or later on the main loop.
  virtual void reveal_item_in_dir(const std::string& path, std::function<void(Result<Nothing, std::string>)> done) = 0;
  // Starts the program file anew with the arguments this copy got.
  virtual Result<Nothing, std::string> spawn_replacement() = 0;
  // Ends this copy from the main loop, after the work already posted there.
  virtual void exit_from_main_loop() = 0;
  // The program file an update replaces.
  virtual std::string executable() const = 0;
  // The public key that verifies update packages, linked into each program file.
  virtual std::string_view update_public_key() const = 0;
};

}  // namespace welm
