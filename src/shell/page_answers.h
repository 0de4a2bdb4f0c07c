#pragma once
// The page's answers and events, as its bridge takes them (ui/bridge.js).
// An answer is the text {"ok": value} or {"err": text}, in ASCII alone (the
// page's engine then keeps it at one byte a character). An answer given while
// its message is handled goes back as that message's reply; one given later is
// announced in the reply as {"later": n} and delivered under that number by the
// page function `__welm_answer`, as events are by `__welm_deliver`: a toolkit
// need keep nothing of its engine's past a message's handler. Everything here
// runs on the main loop, but for the responder's `answer` and `emit`.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib/call.h"
#include "shell/message_reply.h"
#include "shell/page_view.h"

namespace welm {

// The page functions of the bridge: (number, answer) and (event, payload).
inline constexpr char page_answer_function[] = "__welm_answer";
inline constexpr char page_event_function[] = "__welm_deliver";

// `{"ok":json}` or `{"err":json}` in ASCII alone, with the room a toolkit
// frames it in, written in json's own buffer when it has the room
// (`answer_room`, as `Call::resolve_large` leaves). Made by the thread that
// answers: a large answer then costs the main loop no more than handing it to
// the engine.
std::string answer_envelope(bool ok, std::string json);

// The way back for one message.
class PageReply : public MessageReply, public std::enable_shared_from_this<PageReply> {
 public:
  // The toolkit's reply to the message: called at most once, and only while the message is handled.
  using ReturnReply = std::function<void(std::string text)>;

  PageReply(std::shared_ptr<PageView> view, ReturnReply return_reply);
  // A message never answered is answered "no answer".
  ~PageReply() override;
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  void send(bool ok, const std::string& json) override;
  // The same with the answer already in its envelope (`answer_envelope`).
  void send_envelope(std::string envelope);
  // Answers and events from any thread, handed to the main loop in order.
  std::shared_ptr<Responder> responder() override;
  // The message's handler returns: an answer not given by now goes the later road.
  void end_handling();

 private:
  std::shared_ptr<PageView> view_;
  ReturnReply return_reply_;  // until the handler returns
  uint64_t number_ = 0;       // the later answer's number, once there is one
  bool sent_ = false;
};

}  // namespace welm
