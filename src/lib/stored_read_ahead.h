#pragma once
// The data file read ahead of the page's first load: at start the writer
// reads it while the window and its page are still being made, and the load
// the page then asks for takes that text when the file still holds the same
// bytes. A year of leads is then on its way as soon as it is asked for: the
// file is read once more, but not checked and written anew. Both readings go
// through the data folder as it was found (lib/data_folder.h), never its path.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/data_folder.h"

namespace welm {

// Reads the data file of `data_dir` as `read_document_file` does and keeps its
// text, in place of any kept before. Keeps nothing for a file it cannot read.
void read_stored_document_ahead(const DataFolder& data_dir);

// The text kept for the folder `data_dir` was found as, when its data file
// holds the bytes it was made from; nothing otherwise. Either way nothing is
// kept any more.
std::optional<std::string> take_stored_document_read_ahead(const DataFolder& data_dir);

// The page's load: the text read ahead when it can be taken, else
// `read_stored_document`.
std::string load_stored_document(const DataFolder& data_dir, int64_t now_ms);

}  // namespace welm
