/*
 * Fetches the release info from the configured release origin with the API client and answers it,
 * or rejects with the fetch's error.
 */
#include "commands/latest_release_command.h"

#include "lib/release_check.h"

namespace welm {

void command_latest_release(const Call& call) {
  const auto client = call.http_client(&AppState::api_client);
  if (!client) return;
  auto release = fetch_release_info(*client, call.app_state().origins.release);
  if (!release) return call.reject(release.error());
  call.resolve(*release);
}

}  // namespace welm
