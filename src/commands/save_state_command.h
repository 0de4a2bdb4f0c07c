#pragma once
// The command `save_state`: stores the document of its "data" argument.
#include <string>

#include <nlohmann/json.hpp>

#include "commands/command_row.h"
#include "lib/call.h"
#include "lib/result.h"
#include "lib/store.h"

namespace welm {

// The document of a `save_state` call with `args`: its "data", or the text
// the call is refused with when there is none.
Result<nlohmann::json, std::string> document_to_save(nlohmann::json args);

// How its calls are read on the writer: a message too deep to read holds a
// document deeper than a load reads, and is refused as one.
inline constexpr SaveReading save_state_reading{&document_to_save, invalid_data_text};

// Stores one call's document here, on the writer's thread. Saves queued one
// behind the other are taken together by the writer's merged road.
void command_save_state(const Call& call);

}  // namespace welm
