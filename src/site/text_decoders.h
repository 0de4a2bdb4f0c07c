#pragma once
// The decoders of the Encoding Standard, each turning a whole body into
// UTF-8 text with U+FFFD for every error, exactly as the standard's
// algorithm over its index tables does. A byte-order mark is the caller's.
#include <string>
#include <string_view>

#include "site/encoding_indexes.h"

namespace welm::site {

std::string decode_utf8(std::string_view bytes);
std::string decode_utf16(std::string_view bytes, bool big_endian);

// Bytes from 0x80 up through `index`; a byte without a code point is an error.
std::string decode_single_byte(std::string_view bytes, const SingleByteIndex& index);
std::string decode_x_user_defined(std::string_view bytes);
// One U+FFFD for a body that is not empty.
std::string decode_replacement(std::string_view bytes);

// GBK decodes with the gb18030 decoder.
std::string decode_gb18030(std::string_view bytes);
std::string decode_big5(std::string_view bytes);
std::string decode_euc_jp(std::string_view bytes);
std::string decode_iso_2022_jp(std::string_view bytes);
std::string decode_shift_jis(std::string_view bytes);
std::string decode_euc_kr(std::string_view bytes);

}  // namespace welm::site
