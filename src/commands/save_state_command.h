#pragma once
// The command `save_state`: stores the document of its "data" argument.
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/command_row.h"
#include "lib/data_file_writer.h"
#include "lib/result.h"
#include "lib/store.h"

namespace welm {

// The document of a `save_state` call with `args`: its "data", or the text
// the call is refused with when there is none.
Result<nlohmann::json, std::string> document_to_save(nlohmann::json args);

// Serves `save_state` calls sent one after the other to one folder, oldest
// first, on the data file's writer; every save of the program goes through
// here, one that came alone as a batch of one. Their documents are read from
// the newest back until one is storable (`is_storable_document`): that one is
// stored with `store`, the later ones are refused, and the earlier ones are
// never read, since it supersedes them. Then each call answers, in the order
// sent: a refused one with its refusal, the others with the store's outcome.
// A read or a store that throws gives its saves the internal-error text; the
// writer answers any call left unanswered (`DataFileWriter::SaveBatch`).
void command_save_state(std::span<PendingSave> saves, const DataFileWriter::Store& store);

// `save_state`'s row: a message too deep to read holds a document deeper than
// a load reads, and is refused as one.
inline constexpr SaveCommand save_state_saves{&document_to_save, invalid_data_text, &command_save_state};

}  // namespace welm
