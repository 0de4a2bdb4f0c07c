// The public key that every update package must be signed for: a build
// setting, compiled in, never read at run time.
#include "shell/updater.h"

namespace welm {

std::string_view compiled_update_public_key() { return WELM_UPDATE_PUBKEY; }

}  // namespace welm
