#pragma once
// Serves the page's command messages: the command table says where each
// command runs (commands/command_table.cpp), and its message is read there
// too, since it may hold a whole document. The writer's commands keep the
// order they arrive in; the others do not wait behind a save.
#include <memory>
#include <string>

#include "lib/app_state.h"
#include "lib/call.h"
#include "lib/data_file_writer.h"
#include "shell/page_message.h"

namespace welm {

inline constexpr char invalid_message_text[] = "Ungültige Nachricht";

// `text` is the whole message; `envelope` its head as `peek_envelope` read it.
void serve_invoke(std::string text, const PageEnvelope& envelope, std::shared_ptr<Responder> responder,
                  std::shared_ptr<const AppState> state, DataFileWriter& writer);

}  // namespace welm
