#pragma once
// The desktop calls of the shell's operations, through GIO and GLib.
#include "shell/desktop.h"

namespace welm {

class GtkDesktop final : public Desktop {
 public:
  Result<Nothing, std::string> open_uri(const std::string& uri) override;
  void reveal_item_in_dir(const std::string& path, std::function<void(Result<Nothing, std::string>)> done) override;
  Result<Nothing, std::string> spawn_replacement() override;
  void exit_from_main_loop() override;
  std::string executable() const override;
  std::string_view update_public_key() const override;
};

}  // namespace welm
