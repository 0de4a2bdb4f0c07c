#include "commands/latest_release_command.h"

#include "lib/release_check.h"

namespace welm {

void command_latest_release(const Call& call) {
  const AppState& state = call.state();
  auto release = fetch_release_info(*state.api_client, state.origins.release);
  if (!release) return call.reject(release.error());
  call.resolve(*release);
}

}  // namespace welm
