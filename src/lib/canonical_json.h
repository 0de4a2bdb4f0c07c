#pragma once
// A stored document handed on as text, without building a tree of it: the
// data file the program writes is read back this way in a few milliseconds.
#include <optional>
#include <string>

#include "lib/json_document.h"

namespace welm {

// `text` without its white space outside texts, when the page reading it
// gets the same value as from the tree `read_json_text` builds, written out:
// exactly one object in valid UTF-8 without a byte-order mark, at most
// `depth_limit` levels deep, the keys of every object in ascending byte order
// without repeats (the tree's own order), and no integer written "-0" (a tree
// keeps no sign on integers). Nothing otherwise: the tree's road then decides.
std::optional<std::string> compact_canonical_object(const std::string& text, int depth_limit = max_json_depth);

}  // namespace welm
