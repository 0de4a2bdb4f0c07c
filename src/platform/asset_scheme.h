#pragma once
// Serves the embedded page under welm://localhost/ from memory.
#include <webkit2/webkit2.h>

#include <string>

namespace welm {

void register_asset_scheme(WebKitWebContext* context, const std::string& content_security_policy);

}  // namespace welm
