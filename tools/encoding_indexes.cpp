// Build tool: turns the index tables of the Encoding Standard, as the pinned
// npm package ships them (one array of code points per index, 0 or null for
// "no code point"), into C++ tables.
//   encoding_indexes OUTPUT.cpp DATA_DIR
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Single-byte indexes: 128 code points for the bytes 0x80 to 0xFF.
const char* const single_byte_names[] = {
    "ibm866",       "iso-8859-2",   "iso-8859-3",   "iso-8859-4",   "iso-8859-5",   "iso-8859-6",
    "iso-8859-7",   "iso-8859-8",   "iso-8859-10",  "iso-8859-13",  "iso-8859-14",  "iso-8859-15",
    "iso-8859-16",  "koi8-r",       "koi8-u",       "macintosh",    "windows-874",  "windows-1250",
    "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255", "windows-1256",
    "windows-1257", "windows-1258", "x-mac-cyrillic"};

// Describes one multi-byte index: the file stem, the emitted symbol, and the element type with the
// largest value it holds, checked against every number. It also gives the exact count of pointers
// the file must contain.
struct MultiByteIndex {
  const char* file;
  const char* symbol;
  const char* type;     // element type of the C++ table
  uint32_t max_value;   // what that type holds
  size_t length;        // pointers of the index
};

// `big5` alone uses `char32_t`, because its code points may exceed 0xFFFF. Any mismatch in length
// or range stops the tool with an error.
const MultiByteIndex multi_byte_indexes[] = {
    {"gb18030", "gb18030_index", "char16_t", 0xFFFF, 23940},
    {"big5", "big5_index", "char32_t", 0x10FFFF, 19782},
    {"jis0208", "jis0208_index", "char16_t", 0xFFFF, 11280},
    {"jis0212", "jis0212_index", "char16_t", 0xFFFF, 8836},
    {"euc-kr", "euc_kr_index", "char16_t", 0xFFFF, 23940},
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The numbers of the first array literal in the file, nested arrays
// flattened; `null` counts as 0.
std::vector<uint32_t> numbers_of(const fs::path& file) {
  const std::string text = read_file(file);
  // Parsing starts at the first '[', so any leading text, such as a JS assignment, is skipped.
  size_t at = text.find('[');
  if (at == std::string::npos) throw std::runtime_error("no array in " + file.string());
  std::vector<uint32_t> values;
  // `depth` counts open brackets; the bracket that brings it back to zero returns, so anything
  // after the first array is ignored.
  int depth = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (--depth == 0) return values;
    } else if (c >= '0' && c <= '9') {
      // Digits accumulate in 64 bits, so a number above 0xFFFFFFFF is caught before it is
      // narrowed.
      uint64_t value = 0;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        if (value > 0xFFFFFFFF) throw std::runtime_error("number out of range in " + file.string());
        ++at;
      }
      // The inner loop stops one past the last digit. Stepping back lets the for loop's increment
      // land on that character; for "12," `at` ends on ','.
      --at;
      values.push_back(static_cast<uint32_t>(value));
    } else if (text.compare(at, 4, "null") == 0) {
      values.push_back(0);
      // Adding 3 plus the loop's increment skips all four letters of "null".
      at += 3;
    } else if (c != ',' && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      throw std::runtime_error(std::string("unexpected '") + c + "' in " + file.string());
    }
  }
  throw std::runtime_error("unterminated array in " + file.string());
}

fs::path index_file(const fs::path& dir, const std::string& name) {
  // ".cp.js" is tried before ".cp.json"; the first that exists is used.
  for (const char* suffix : {".cp.js", ".cp.json"}) {
    const fs::path file = dir / (name + suffix);
    if (fs::exists(file)) return file;
  }
  throw std::runtime_error("index " + name + " missing in " + dir.string());
}

void write_values(std::ostream& out, const std::vector<uint32_t>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    out << values[i] << (i + 1 < values.size() ? "," : "");
    // The values are comma-separated with no trailing comma, and a line break follows every 24th
    // value.
    if (i % 24 == 23) out << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; 1 means any failure inside the try.
  if (argc != 3) {
    std::cerr << "usage: encoding_indexes OUTPUT.cpp DATA_DIR\n";
    return 2;
  }
  try {
    const fs::path dir = argv[2];
    // All output is built in memory, so OUTPUT is opened only after every index has been read and
    // checked; a failed run leaves it untouched.
    std::ostringstream out;
    out << "// Generated from the Encoding Standard's indexes by tools/encoding_indexes.cpp.\n"
        << "#include \"site/encoding_indexes.h\"\n\nnamespace welm::site {\n\nnamespace {\n\n";

    for (const auto& index : multi_byte_indexes) {
      const auto values = numbers_of(index_file(dir, index.file));
      if (values.size() != index.length) throw std::runtime_error(std::string("wrong length of ") + index.file);
      for (const uint32_t value : values) {
        // Each value is bounded by the element type, so the generated initializer never narrows.
        if (value > index.max_value) throw std::runtime_error(std::string("code point too large in ") + index.file);
      }
      out << "constexpr " << index.type << " " << index.symbol << "_data[] = {\n";
      write_values(out, values);
      out << "};\n\n";
    }

    const auto ranges = numbers_of(dir / "gb18030.ranges.js");
    // The numbers are consumed as pairs, so the count must be even and nonzero; six numbers give
    // three `Gb18030Range` entries.
    if (ranges.empty() || ranges.size() % 2 != 0) throw std::runtime_error("gb18030 ranges are not pairs");
    out << "constexpr Gb18030Range gb18030_ranges_data[] = {\n";
    for (size_t i = 0; i < ranges.size(); i += 2) {
      out << "{" << ranges[i] << "," << ranges[i + 1] << "}" << (i + 2 < ranges.size() ? "," : "");
      // `i` steps by 2, so `i % 16 == 14` breaks the line after every 8 pairs (i = 14, 30, ...).
      if (i % 16 == 14) out << '\n';
    }
    out << "};\n\n";

    out << "constexpr SingleByteIndex single_byte_data[] = {\n";
    for (const char* name : single_byte_names) {
      const auto values = numbers_of(index_file(dir, name));
      // Every single-byte index must hold exactly 128 values, each fitting in 16 bits.
      if (values.size() != 128) throw std::runtime_error(std::string("wrong length of ") + name);
      for (const uint32_t value : values) {
        if (value > 0xFFFF) throw std::runtime_error(std::string("code point too large in ") + name);
      }
      out << "{\"" << name << "\", {\n";
      write_values(out, values);
      out << "}},\n";
    }
    // The data arrays stay in the anonymous namespace; only the spans written next are visible
    // outside the generated file.
    out << "};\n\n}  // namespace\n\n";

    for (const auto& index : multi_byte_indexes) {
      out << "const std::span<const " << index.type << "> " << index.symbol << "(" << index.symbol << "_data);\n";
    }
    out << "const std::span<const Gb18030Range> gb18030_ranges(gb18030_ranges_data);\n"
        << "const std::span<const SingleByteIndex> single_byte_indexes(single_byte_data);\n"
        << "\n}  // namespace welm::site\n";

    const fs::path output = argv[1];
    std::ofstream file(output, std::ios::binary);
    file << out.str();
    // The stream state is checked after writing, so a failed open and a failed write both report
    // "cannot write".
    if (!file) throw std::runtime_error("cannot write " + output.string());
  } catch (const std::exception& error) {
    std::cerr << "encoding_indexes: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
