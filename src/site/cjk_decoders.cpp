// The multi-byte encodings of Chinese, Japanese and Korean. An ASCII byte
// that ends a pair too early is read again after the error, so it is kept.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "site/decoding_queue.h"
#include "site/text_decoders.h"

namespace welm::site {

namespace {

// Stands for "no pointer" before a trail byte is checked; lookup turns any negative pointer into
// 0, so an out-of-range trail byte ends up on the same error path as a pointer the index leaves
// empty.
constexpr long no_pointer = -1;

// The index's code point for `pointer`, 0 for none.
template <typename CodePoint>
char32_t lookup(std::span<const CodePoint> index, long pointer) {
  // A pointer past the table's end, or negative, gives 0, just as an empty index entry does. Every
  // caller therefore tests the result against 0 only.
  if (pointer < 0 || static_cast<size_t>(pointer) >= index.size()) return 0;
  return index[static_cast<size_t>(pointer)];
}

bool in_range(int byte, int first, int last) { return byte >= first && byte <= last; }

// Four-byte gb18030 sequences: their code point by the ranges index, 0 for none.
char32_t gb18030_ranges_code_point(uint32_t pointer) {
  // Pointers in either excluded span give 0 without a search, and pointer 7457 is answered
  // directly instead of by the ranges.
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  // upper_bound finds the first range that starts after `pointer`, so the row before it is the
  // range holding `pointer`. A pointer below the first row's start has no such row.
  auto after = std::upper_bound(gb18030_ranges.begin(), gb18030_ranges.end(), pointer,
                                [](uint32_t p, const Gb18030Range& range) { return p < range.pointer; });
  if (after == gb18030_ranges.begin()) return 0;
  const Gb18030Range& range = *(after - 1);
  // A pointer is offset from its range's start: a row starting at pointer 10 with code point X
  // gives X+3 for pointer 13.
  return range.code_point + pointer - range.pointer;
}

// After a failed pair: an ASCII byte is read again, then the error.
void fail_pair(ByteQueue& in, TextSink& out, int byte) {
  // The put-back byte is read again on the next turn of the decoder's loop, so the error's U+FFFD
  // comes out before that byte's own text.
  if (is_ascii_byte(byte)) in.unread(1);
  out.error();
}

}  // namespace

std::string decode_gb18030(std::string_view bytes) {
  ByteQueue in(bytes);
  // The size is only a reserve hint; the string still grows past it, as three-byte UTF-8 output
  // for two input bytes does.
  TextSink out(bytes.size() * 2);
  int first = 0;
  int second = 0;
  int third = 0;
  for (;;) {
    const int byte = in.read();
    if (byte == end_of_queue) {
      // An unfinished sequence at the end gives one error; the state is cleared and the loop reads
      // end_of_queue again, which then returns.
      if (first == 0 && second == 0 && third == 0) return out.take();
      first = second = third = 0;
      out.error();
      continue;
    }
    if (third != 0) {
      if (!in_range(byte, 0x30, 0x39)) {
        in.unread(3);  // second, third and this byte are read again
        first = second = third = 0;
        out.error();
        continue;
      }
      // The four bytes count in mixed bases (126 third bytes, 10 for the second and fourth), e.g.
      // 0x81 0x30 0x81 0x31 gives pointer 1.
      const auto pointer = static_cast<uint32_t>((first - 0x81) * (10 * 126 * 10) + (second - 0x30) * (10 * 126) +
                                                 (third - 0x81) * 10 + byte - 0x30);
      first = second = third = 0;
      if (const char32_t code_point = gb18030_ranges_code_point(pointer)) {
        out.code_point(code_point);
      } else {
        out.error();
      }
      continue;
    }
    if (second != 0) {
      if (in_range(byte, 0x81, 0xFE)) {
        third = byte;
        continue;
      }
      in.unread(2);  // second and this byte are read again
      first = second = 0;
      out.error();
      continue;
    }
    if (first != 0) {
      if (in_range(byte, 0x30, 0x39)) {
        second = byte;
        continue;
      }
      const int lead = first;
      first = 0;
      long pointer = no_pointer;
      if (in_range(byte, 0x40, 0x7E) || in_range(byte, 0x80, 0xFE)) {
        // Skipping 0x7F keeps pointers contiguous: trail 0x7E gives 62 and 0x80 gives 63 under a
        // lead of 0x81.
        const int offset = byte < 0x7F ? 0x40 : 0x41;
        pointer = (lead - 0x81) * 190 + (byte - offset);
      }
      if (const char32_t code_point = lookup(gb18030_index, pointer)) {
        out.code_point(code_point);
      } else {
        fail_pair(in, out, byte);
      }
      continue;
    }
    if (is_ascii_byte(byte)) {
      out.ascii(byte);
    } else if (byte == 0x80) {
      out.code_point(0x20AC);
    } else if (in_range(byte, 0x81, 0xFE)) {
      first = byte;
    } else {
      out.error();
    }
  }
}

std::string decode_big5(std::string_view bytes) {
  ByteQueue in(bytes);
  TextSink out(bytes.size() * 2);
  int lead = 0;
  for (;;) {
    const int byte = in.read();
    if (byte == end_of_queue) {
      if (lead == 0) return out.take();
      lead = 0;
      out.error();
      continue;
    }
    if (lead != 0) {
      const int first = lead;
      lead = 0;
      long pointer = no_pointer;
      if (in_range(byte, 0x40, 0x7E) || in_range(byte, 0xA1, 0xFE)) {
        // 0xA1 minus 0x62 is 63, right after 0x7E's 62, so each lead spans 157 pointers. For
        // example, 0x88 0x62 gives 7*157+34 = 1133.
        const int offset = byte < 0x7F ? 0x40 : 0x62;
        pointer = (first - 0x81) * 157 + (byte - offset);
      }
      // Four pointers stand for a letter and a combining mark.
      switch (pointer) {
        // `continue` is not bound by a switch, so each case moves straight on to the next input
        // byte after writing its two code points.
        case 1133: out.code_point(0x00CA); out.code_point(0x0304); continue;
        case 1135: out.code_point(0x00CA); out.code_point(0x030C); continue;
        case 1164: out.code_point(0x00EA); out.code_point(0x0304); continue;
        case 1166: out.code_point(0x00EA); out.code_point(0x030C); continue;
        default: break;
      }
      // big5_index holds char32_t, so lookup, a template over the element type, also returns code
      // points beyond U+FFFF.
      if (const char32_t code_point = lookup(big5_index, pointer)) {
        out.code_point(code_point);
      } else {
        fail_pair(in, out, byte);
      }
      continue;
    }
    if (is_ascii_byte(byte)) {
      out.ascii(byte);
    } else if (in_range(byte, 0x81, 0xFE)) {
      lead = byte;
    } else {
      out.error();
    }
  }
}

std::string decode_euc_jp(std::string_view bytes) {
  ByteQueue in(bytes);
  TextSink out(bytes.size() * 2);
  int lead = 0;
  bool jis0212 = false;
  for (;;) {
    const int byte = in.read();
    if (byte == end_of_queue) {
      if (lead == 0) return out.take();
      lead = 0;
      out.error();
      continue;
    }
    // 0x8E followed by 0xA1 to 0xDF is a complete pair: 0xA1 maps to U+FF61 and 0xDF to U+FF9F.
    if (lead == 0x8E && in_range(byte, 0xA1, 0xDF)) {
      lead = 0;
      out.code_point(static_cast<char32_t>(0xFF61 - 0xA1 + byte));
      continue;
    }
    // After 0x8F the next byte becomes the pair's lead and the flag picks the other index, so such
    // a character takes three bytes.
    if (lead == 0x8F && in_range(byte, 0xA1, 0xFE)) {
      jis0212 = true;
      lead = byte;
      continue;
    }
    if (lead != 0) {
      const int first = lead;
      lead = 0;
      char32_t code_point = 0;
      if (in_range(first, 0xA1, 0xFE) && in_range(byte, 0xA1, 0xFE)) {
        // The pair is a row and cell of 94 each: 0xB0 0xA1 gives 15*94 = 1410.
        const long pointer = (first - 0xA1) * 94 + byte - 0xA1;
        code_point = jis0212 ? lookup(jis0212_index, pointer) : lookup(jis0208_index, pointer);
      }
      // Cleared before the output so the next pair uses jis0208 again, whether this one decoded or
      // not.
      jis0212 = false;
      if (code_point != 0) {
        out.code_point(code_point);
      } else {
        fail_pair(in, out, byte);
      }
      continue;
    }
    if (is_ascii_byte(byte)) {
      out.ascii(byte);
    } else if (byte == 0x8E || byte == 0x8F || in_range(byte, 0xA1, 0xFE)) {
      lead = byte;
    } else {
      out.error();
    }
  }
}

std::string decode_iso_2022_jp(std::string_view bytes) {
  enum class State { ascii, roman, katakana, lead_byte, trail_byte, escape_start, escape };
  ByteQueue in(bytes);
  TextSink out(bytes.size() * 2);
  State state = State::ascii;
  // The text state to return to after an escape sequence fails, or when a new one takes effect.
  State output_state = State::ascii;
  int lead = 0;
  bool output = false;  // set right after an escape sequence, until something is written
  for (;;) {
    const int byte = in.read();
    switch (state) {
      case State::ascii:
        if (byte == 0x1B) {
          state = State::escape_start;
        } else if (is_ascii_byte(byte) && byte != 0x0E && byte != 0x0F) {
          output = false;
          out.ascii(byte);
        } else if (byte == end_of_queue) {
          return out.take();
        } else {
          output = false;
          out.error();
        }
        break;
      case State::roman:
        if (byte == 0x1B) {
          state = State::escape_start;
        } else if (byte == 0x5C) {
          output = false;
          out.code_point(0x00A5);
        } else if (byte == 0x7E) {
          output = false;
          out.code_point(0x203E);
        } else if (is_ascii_byte(byte) && byte != 0x0E && byte != 0x0F) {
          output = false;
          out.ascii(byte);
        } else if (byte == end_of_queue) {
          return out.take();
        } else {
          output = false;
          out.error();
        }
        break;
      case State::katakana:
        if (byte == 0x1B) {
          state = State::escape_start;
        } else if (in_range(byte, 0x21, 0x5F)) {
          output = false;
          out.code_point(static_cast<char32_t>(0xFF61 - 0x21 + byte));
        } else if (byte == end_of_queue) {
          return out.take();
        } else {
          output = false;
          out.error();
        }
        break;
      case State::lead_byte:
        if (byte == 0x1B) {
          state = State::escape_start;
        } else if (in_range(byte, 0x21, 0x7E)) {
          output = false;
          lead = byte;
          state = State::trail_byte;
        } else if (byte == end_of_queue) {
          return out.take();
        } else {
          output = false;
          out.error();
        }
        break;
      case State::trail_byte:
        if (byte == 0x1B) {
          state = State::escape_start;
          out.error();
        } else if (in_range(byte, 0x21, 0x7E)) {
          state = State::lead_byte;
          // The same row-and-cell pointer as EUC-JP's without the high bit: 0x30 0x21 gives 1410,
          // like 0xB0 0xA1 there.
          if (const char32_t code_point = lookup(jis0208_index, (lead - 0x21) * 94 + byte - 0x21)) {
            out.code_point(code_point);
          } else {
            out.error();
          }
        } else {
          // The end of the queue, too, is read again, in the lead byte state.
          state = State::lead_byte;
          out.error();
        }
        break;
      case State::escape_start:
        if (byte == 0x24 || byte == 0x28) {
          lead = byte;
          state = State::escape;
          break;
        }
        // A byte after ESC that starts no sequence is put back and read in the restored text
        // state; the ESC alone becomes the error.
        if (byte != end_of_queue) in.unread(1);
        output = false;
        state = output_state;
        out.error();
        break;
      case State::escape: {
        const int first = lead;
        lead = 0;
        std::optional<State> next;
        if (first == 0x28 && byte == 0x42) next = State::ascii;
        if (first == 0x28 && byte == 0x4A) next = State::roman;
        if (first == 0x28 && byte == 0x49) next = State::katakana;
        if (first == 0x24 && (byte == 0x40 || byte == 0x42)) next = State::lead_byte;
        if (next) {
          state = output_state = *next;
          // Two escape sequences in a row, with nothing between them, are an error.
          const bool nothing_written = output;
          output = true;
          if (nothing_written) out.error();
          break;
        }
        // Not a sequence of this encoding: its bytes are read again as text.
        in.unread(byte == end_of_queue ? 1 : 2);
        output = false;
        state = output_state;
        out.error();
        break;
      }
    }
  }
}

std::string decode_shift_jis(std::string_view bytes) {
  ByteQueue in(bytes);
  TextSink out(bytes.size() * 2);
  int lead = 0;
  for (;;) {
    const int byte = in.read();
    if (byte == end_of_queue) {
      if (lead == 0) return out.take();
      lead = 0;
      out.error();
      continue;
    }
    if (lead != 0) {
      const int first = lead;
      lead = 0;
      long pointer = no_pointer;
      const int offset = byte < 0x7F ? 0x40 : 0x41;
      // Leads from 0xE0 are offset by 0xC1 so their rows follow on from the lead 0x9F, which is
      // row 30; 0xE0 is row 31.
      const int lead_offset = first < 0xA0 ? 0x81 : 0xC1;
      if (in_range(byte, 0x40, 0x7E) || in_range(byte, 0x80, 0xFC)) {
        pointer = (first - lead_offset) * 188 + byte - offset;
      }
      // The user-defined area of the lead bytes 0xF0 to 0xF9.
      if (pointer >= 8836 && pointer <= 10715) {
        // Lead 0xF0 gives (0xF0-0xC1)*188 = 8836, so that range maps onto U+E000 upward, one code
        // point per pointer, without the index.
        out.code_point(static_cast<char32_t>(0xE000 - 8836 + pointer));
      } else if (const char32_t code_point = lookup(jis0208_index, pointer)) {
        out.code_point(code_point);
      } else {
        fail_pair(in, out, byte);
      }
      continue;
    }
    if (is_ascii_byte(byte) || byte == 0x80) {
      // code_point writes 0x80 as the two-byte UTF-8 for U+0080; ascii would write the lone byte.
      out.code_point(static_cast<char32_t>(byte));
    } else if (in_range(byte, 0xA1, 0xDF)) {
      out.code_point(static_cast<char32_t>(0xFF61 - 0xA1 + byte));
    } else if (in_range(byte, 0x81, 0x9F) || in_range(byte, 0xE0, 0xFC)) {
      lead = byte;
    } else {
      out.error();
    }
  }
}

std::string decode_euc_kr(std::string_view bytes) {
  ByteQueue in(bytes);
  TextSink out(bytes.size() * 2);
  int lead = 0;
  for (;;) {
    const int byte = in.read();
    if (byte == end_of_queue) {
      if (lead == 0) return out.take();
      lead = 0;
      out.error();
      continue;
    }
    if (lead != 0) {
      const int first = lead;
      lead = 0;
      long pointer = no_pointer;
      // Trail bytes 0x41 to 0xFE give 190 cells per lead: 0xB0 0xA1 gives 47*190+96 = 9026.
      if (in_range(byte, 0x41, 0xFE)) pointer = (first - 0x81) * 190 + (byte - 0x41);
      if (const char32_t code_point = lookup(euc_kr_index, pointer)) {
        out.code_point(code_point);
      } else {
        fail_pair(in, out, byte);
      }
      continue;
    }
    if (is_ascii_byte(byte)) {
      out.ascii(byte);
    } else if (in_range(byte, 0x81, 0xFE)) {
      lead = byte;
    } else {
      out.error();
    }
  }
}

}  // namespace welm::site
