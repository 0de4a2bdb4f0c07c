#pragma once
// The way back for one message from the page: its answer, and a responder for
// a command served from it (shell/page_answers.h; tests put a stand-in here).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/call.h"

namespace welm {

class MessageReply {
 public:
  virtual ~MessageReply() = default;
  // The answer {"ok": json} or {"err": json}, given on the main loop; only the first one counts.
  virtual void send(bool ok, const std::string& json) = 0;
  // Takes answers and events from any thread and hands them to the main loop in order.
  virtual std::shared_ptr<Responder> responder() = 0;

  void refuse(const std::string& text) { send(false, nlohmann::json(text).dump()); }
};

}  // namespace welm
