/*
 * Builds compressed test bodies with zlib. `compress` deflates a whole string with one `Z_FINISH`
 * call into a buffer sized up front. `gzip_pieces` pulls chunks from a callback and drains
 * deflate's output through a 64 KiB stack buffer until an empty chunk ends the stream.
 */
#include "support/compression.h"

#include <zlib.h>

namespace welm::test {

std::string compress(const std::string& text, int window_bits) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  // `deflateBound` gives the worst-case compressed size for this input length; 32 spare bytes are
  // added so the single `Z_FINISH` call has room for the whole stream.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // `total_out` is the number of compressed bytes written, so the zero-filled tail is cut off.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string gzip_pieces(const std::function<std::string()>& next) {
  z_stream stream{};
  // 15 + 16 window bits ask deflate for the gzip header and trailer instead of the zlib wrapper.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  char buffer[1 << 16];
  for (std::string piece = next();; piece = next()) {
    // The terminating empty piece still goes through `deflate`, with `Z_FINISH`, so the buffered
    // data and the gzip trailer are written out.
    const bool last = piece.empty();
    stream.next_in = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_in = static_cast<uInt>(piece.size());
    // The loop repeats while deflate fills the buffer completely, since a full buffer can mean
    // more output is pending; a partly filled buffer ends the round.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    if (last) break;
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace welm::test
