#pragma once
// Stand-ins for the geocoder and the map-data servers on 127.0.0.1, and a
// call fixture whose AppState points at them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/http_client.h"
#include "support/local_server.h"
#include "support/recording_responder.h"

namespace welm::test {

// Holds handlers back until the test is done with them.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A server that answers every request on every path the same way.
class FakeService {
 public:
  enum class Mode { answer, hang, stream_forever };

  FakeService(int status, std::string body, std::string type = "application/json") {
    const auto handler = [this, status, body, type](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        ++hits_;
        last_request_ = request;
      }
      if (mode_ == Mode::hang) gate_.wait();
      response.status = status;
      if (mode_ == Mode::stream_forever) {
        response.set_chunked_content_provider(type, [this, body](size_t, httplib::DataSink& sink) {
          sink.write(body.data(), body.size());
          gate_.wait();
          return false;
        });
        return;
      }
      response.set_content(body, type);
    };
    server_.routes().Get(".*", handler);
    server_.routes().Post(".*", handler);
  }
  ~FakeService() { gate_.open(); }

  FakeService& mode(Mode mode) {
    mode_ = mode;
    return *this;
  }
  FakeService& start() {
    server_.start();
    return *this;
  }
  std::string origin() const { return server_.origin(); }
  int hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
  }
  httplib::Request last_request() const {
    std::lock_guard lock(mutex_);
    return last_request_;
  }

 private:
  Gate gate_;  // opened before the server stops, so no handler holds it up
  mutable std::mutex mutex_;
  int hits_ = 0;
  httplib::Request last_request_;
  Mode mode_ = Mode::answer;
  LocalServer server_;  // stops first: its handlers use the members above
};

// An origin where nothing listens: a server's port, closed again.
inline std::string refusing_origin() {
  LocalServer closed;
  closed.start();
  return closed.origin();
}

inline std::shared_ptr<const HttpClient> api_client(std::chrono::milliseconds total_timeout = std::chrono::seconds(90)) {
  HttpClientSettings settings = api_client_settings();
  settings.total_timeout = total_timeout;
  return HttpClient::build(settings).value();
}

// A geocoder answer with one place.
inline std::string photon_answer(double lon, double lat, nlohmann::json properties) {
  return nlohmann::json{{"type", "FeatureCollection"},
                        {"features",
                         {{{"type", "Feature"},
                           {"geometry", {{"type", "Point"}, {"coordinates", {lon, lat}}}},
                           {"properties", std::move(properties)}}}}}
      .dump();
}

}  // namespace welm::test
