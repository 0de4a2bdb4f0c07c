#pragma once
// The index tables of the Encoding Standard, generated at build time from the
// pinned package that ships them. A code point of 0 means "no code point":
// no index maps a pointer to U+0000.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace welm::site {

// Code points of the bytes 0x80 to 0xFF of one single-byte encoding.
struct SingleByteIndex {
  std::string_view name;  // lower-case, as the index is named ("koi8-u")
  std::array<char16_t, 128> code_points;
};

// One row of the gb18030 ranges index: the first pointer of a range and its code point.
struct Gb18030Range {
  uint32_t pointer;
  uint32_t code_point;
};

extern const std::span<const SingleByteIndex> single_byte_indexes;
extern const std::span<const char16_t> gb18030_index;
extern const std::span<const Gb18030Range> gb18030_ranges;
extern const std::span<const char32_t> big5_index;
extern const std::span<const char16_t> jis0208_index;
extern const std::span<const char16_t> jis0212_index;
extern const std::span<const char16_t> euc_kr_index;

}  // namespace welm::site
