#pragma once
// Serves the page's command messages away from the main loop: the text is
// read on the thread that runs the command. `load_state`, `save_state` and
// `export_csv` go to the data file writer in the order they arrive; every
// other command is read on the worker pool, so none waits behind a save.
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
