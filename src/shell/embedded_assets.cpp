/*
 * Looks up a page file among the built-in assets by its key and inflates its Brotli bytes into a
 * string; a second lookup names the content type to answer for a key by its ending.
 */
#include "shell/embedded_assets.h"

#include <brotli/decode.h>

namespace welm {

std::optional<std::string> unpack_asset(std::string_view key) {
  // Linear search, and the first asset whose key matches exactly wins.
  for (const EmbeddedAsset& asset : embedded_assets()) {
    if (asset.key != key) continue;
    std::string out;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    size_t in_left = asset.packed.size();
    const auto* in = reinterpret_cast<const uint8_t*>(asset.packed.data());
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // Each round fills at most one 64 KiB buffer and keeps what was written; the decoder asks for
    // another round while output is pending. Input that ends early stops with a different result
    // and yields nothing, just as an unknown key does.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      uint8_t buffer[65536];
      size_t out_left = sizeof buffer;
      uint8_t* next_out = buffer;
      result = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next_out, nullptr);
      out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - out_left);
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::string_view content_type_for(std::string_view key) {
  // Endings are compared case-sensitively, so "/index.HTML" falls through to
  // application/octet-stream.
  auto ends_with = [&](std::string_view ext) { return key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext; };
  if (ends_with(".html")) return "text/html";
  if (ends_with(".css")) return "text/css";
  if (ends_with(".js")) return "text/javascript";
  if (ends_with(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

}  // namespace welm
