#include "support/local_server.h"

namespace welm::test {

LocalServer::LocalServer() = default;

void LocalServer::start() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // The socket already listens; wait until the accept loop runs so stop() finds it.
  while (!server_.is_running()) std::this_thread::yield();
}

LocalServer::~LocalServer() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace welm::test
