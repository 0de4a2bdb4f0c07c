/*
 * Takes each message from the page and routes it. Messages from a foreign origin are refused
 * first. Parts are joined through parts_ until a whole text exists. The envelope's kind then
 * decides: "invoke" goes to serve_invoke with a responder and the served state, "shell" is parsed
 * fully, admitted for this window and run by operations_.
 */
#include "shell/page_inbox.h"

#include "shell/access.h"
#include "shell/page_invoke.h"
#include "shell/page_message.h"

namespace welm {

PageInbox::PageInbox(const AppContext& context, Desktop& desktop, DataFileWriter& writer)
    : context_(context), writer_(writer), operations_(context, desktop, writer) {}

void PageInbox::serve_app_state(std::shared_ptr<const AppState> state) {
  state_ = state;
  operations_.serve_app_state(std::move(state));
}

void PageInbox::receive(std::string_view page_uri, IncomingMessage message, std::shared_ptr<MessageReply> reply) {
  // Checked before any part is stored, so a foreign page cannot hold open message memory.
  if (!is_own_origin(page_uri)) return reply->refuse("Zugriff verweigert");
  // Each message is one JSON text, whole or in parts; only its head is read on the main loop.
  std::string text;
  if (auto* part = std::get_if<MessagePart>(&message)) {
    const auto outcome = parts_.add(part->message, part->index, part->last, std::move(part->text), text);
    // A non-final part is acknowledged with null so the page can send the next one.
    if (outcome == MessageParts::Outcome::more) return reply->send(true, "null");
    if (outcome == MessageParts::Outcome::refused) return reply->refuse(invalid_message_text);
  } else if (auto* whole = std::get_if<std::string>(&message)) {
    text = std::move(*whole);
  } else {
    return reply->refuse(invalid_message_text);
  }
  const PageEnvelope envelope = peek_envelope(text);
  if (envelope.kind == "invoke") {
    return serve_invoke(std::move(text), envelope, reply->responder(), state_, writer_);
  }
  // Any kind other than "invoke" or "shell" is refused without parsing the text.
  if (envelope.kind != "shell") return reply->refuse(invalid_message_text);
  // Shell operations are small and run on the main loop: read whole here.
  const auto body = read_page_message(std::move(text));
  // The body's own kind is checked again after the full parse, besides what the peeked envelope
  // said.
  if (!body || !body->is_object() || text_field(*body, "kind") != "shell") return reply->refuse(invalid_message_text);
  const std::string operation = text_field(*body, "op");
  // Admission depends on the window label, the page address and the operation name together; a
  // refusal names the operation.
  if (!admit_shell_operation(context_.window.label, page_uri, operation)) {
    return reply->refuse(operation + " not allowed");
  }
  operations_.run(operation, *body, std::move(reply));
}

}  // namespace welm
