#pragma once
// The page's files, compressed with Brotli at build time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace welm {

struct EmbeddedAsset {
  std::string_view key;     // path below the page folder, with a leading "/"
  std::string_view packed;  // Brotli bytes
};

const std::vector<EmbeddedAsset>& embedded_assets();

// The decompressed bytes of the asset at `key`, or nothing for an unknown key.
std::optional<std::string> unpack_asset(std::string_view key);

// The content type answered for a key, by its file kind.
std::string_view content_type_for(std::string_view key);

}  // namespace welm
