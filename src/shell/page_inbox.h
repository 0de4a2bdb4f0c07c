#pragma once
// What the window does with a message from its page once the toolkit has
// taken it: the page must be one of the own origin; a long message is put
// together from its parts; an invoke goes to the command it names, read no
// further here than its head; a shell operation, small, is read whole and
// runs only when window `main` is granted it.
#include <memory>
#include <string>
#include <string_view>

#include "lib/app_state.h"
#include "lib/data_file_writer.h"
#include "shell/app_context.h"
#include "shell/desktop.h"
#include "shell/message_parts.h"
#include "shell/message_reply.h"
#include "shell/posted_message.h"
#include "shell/shell_operations.h"

namespace welm {

class PageInbox {
 public:
  PageInbox(const AppContext& context, Desktop& desktop, DataFileWriter& writer);
  // Commands are served from here on; set once, before the main loop runs.
  void serve_app_state(std::shared_ptr<const AppState> state);
  // A page starts loading: parts of messages the old one left open are dropped.
  void page_started() { parts_.clear(); }
  // A message from the page the calling view shows at `page_uri`; on the main loop.
  void receive(std::string_view page_uri, IncomingMessage message, std::shared_ptr<MessageReply> reply);

 private:
  const AppContext& context_;
  DataFileWriter& writer_;
  std::shared_ptr<const AppState> state_;
  ShellOperations operations_;
  MessageParts parts_;  // long messages from the page, until their last part
};

}  // namespace welm
