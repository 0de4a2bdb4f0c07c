#pragma once
// A cpp-httplib server on 127.0.0.1 with a free port, run on its own thread
// for the life of the object.
#include <httplib.h>

#include <string>
#include <thread>

namespace welm::test {

class LocalServer {
 public:
  LocalServer();
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  httplib::Server& routes() { return server_; }
  // Starts serving; call after the routes are set.
  void start();
  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return origin() + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace welm::test
