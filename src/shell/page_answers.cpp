#include "shell/page_answers.h"

#include <utility>

#include "shell/ascii_json.h"

namespace welm {

// A large answer's text leaves behind it the room for its envelope and the toolkit's framing.
static_assert(sizeof "{\"err\":" - 1 + sizeof "}" - 1 + page_text_room <= answer_room);

namespace {

// The responder of the commands a message calls: each answer and event is
// written in ASCII where it is given, then handed to the main loop in order.
class PageResponder : public Responder {
 public:
  PageResponder(std::shared_ptr<PageView> view, std::shared_ptr<PageReply> reply)
      : view_(std::move(view)), reply_(std::move(reply)) {}

  ~PageResponder() override {
    // The last answer may be given on a worker; the toolkit's objects are let go on the main loop.
    PageView& view = *view_;
    view.post_to_main([view = std::move(view_), reply = std::move(reply_)]() mutable {
      reply.reset();
      view.reset();
    });
  }

  void answer(bool ok, std::string json) override {
    std::string envelope = answer_envelope(ok, std::move(json));
    view_->post_to_main([reply = reply_, envelope = std::move(envelope)]() mutable {
      reply->send_envelope(std::move(envelope));
    });
  }

  void emit(std::string event, std::string payload_json) override {
    std::string payload = wrap_ascii_json("", std::move(payload_json), "", page_text_room);
    view_->post_to_main([view = view_, event = std::move(event), payload = std::move(payload)]() mutable {
      std::vector<PageArgument> arguments;
      arguments.emplace_back(std::move(event));
      arguments.emplace_back(std::move(payload));
      view->call_function(page_event_function, std::move(arguments));
    });
  }

 private:
  std::shared_ptr<PageView> view_;
  std::shared_ptr<PageReply> reply_;
};

}  // namespace

std::string answer_envelope(bool ok, std::string json) {
  return wrap_ascii_json(ok ? "{\"ok\":" : "{\"err\":", std::move(json), "}", page_text_room);
}

PageReply::PageReply(std::shared_ptr<PageView> view, ReturnReply return_reply)
    : view_(std::move(view)), return_reply_(std::move(return_reply)) {}

PageReply::~PageReply() {
  if (!sent_) send(false, "\"no answer\"");
}

void PageReply::end_handling() {
  if (!return_reply_) return;
  if (!sent_) {
    // Main loop only, so a plain counter.
    static uint64_t last_number = 0;
    number_ = ++last_number;
    return_reply_("{\"later\":" + std::to_string(number_) + "}");
  }
  return_reply_ = nullptr;
}

void PageReply::send(bool ok, const std::string& json) {
  if (sent_) return;
  send_envelope(answer_envelope(ok, json));
}

void PageReply::send_envelope(std::string envelope) {
  if (sent_) return;
  sent_ = true;
  if (return_reply_) return return_reply_(std::move(envelope));
  std::vector<PageArgument> arguments;
  // A page number is exact far beyond any session's messages.
  arguments.emplace_back(static_cast<double>(number_));
  arguments.emplace_back(std::move(envelope));
  view_->call_function(page_answer_function, std::move(arguments));
}

std::shared_ptr<Responder> PageReply::responder() {
  return std::make_shared<PageResponder>(view_, shared_from_this());
}

}  // namespace welm
