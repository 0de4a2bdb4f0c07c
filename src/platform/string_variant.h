#pragma once
// A GLib string value made of a text of the program's own, without a copy.
#include <glib.h>

#include <string>

namespace welm {

// A floating string value whose bytes are those of `text`, kept until the
// value goes: an answer of megabytes stands in memory once, not twice.
// `text` holds no NUL byte and is valid UTF-8.
GVariant* string_variant(std::string text);

}  // namespace welm
