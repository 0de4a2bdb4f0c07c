#pragma once
// The arguments of a page function the window calls (`a{sv}`), built around
// the one large text they carry: WebKit reads the arguments in GLib's
// serialised form, and a dictionary put together from parts is copied whole
// into that form first. Written here in that form around the text, a large
// answer is copied only once more, into the engine's own string.
#include <glib.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_view.h"

namespace welm {

// What a text needs free behind its end to be framed without a copy.
inline constexpr size_t argument_framing_room = 64;

// The dictionary {key: <text>} followed by the entries of `others` (ended
// here), in GLib's normal form, taking over `text` as its storage. `key` is a
// short name, `others` a few small entries.
GVariant* arguments_around(std::string_view key, std::string text, GVariantDict& others);

// The arguments of a page function as the window passes them: named a0, a1,
// … in their order, the largest text framed where it lies (a floating value).
GVariant* page_function_arguments(std::vector<PageArgument> arguments);

}  // namespace welm
