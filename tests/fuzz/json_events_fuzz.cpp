// A JSON text from outside read by the program's own event reader, in pieces
// of varying size: it takes exactly the texts the JSON library takes (less a
// byte-order mark or a NUL byte, which the library passes over) and gives
// the same events, numbers with the same value; a text cut for being long
// keeps its beginning.
#include <charconv>
#include <cmath>
#include <streambuf>
#include <string>

#include "fuzz_support.h"
#include "lib/json_events.h"

namespace {

using nlohmann::json;

// The events one after the other; texts cut after `longest` bytes and one.
struct EventLog : nlohmann::json_sax<json> {
  explicit EventLog(size_t longest_text = SIZE_MAX) : longest(longest_text) {}
  size_t longest;
  std::string events;
  int errors = 0;
  std::string clip(const std::string& text) const { return longest < text.size() ? text.substr(0, longest + 1) : text; }
  bool note(const std::string& event) {
    events += event + '\x1F';
    return true;
  }
  bool null() override { return note("null"); }
  bool boolean(bool value) override { return note(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return note("i" + std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return note("u" + std::to_string(value)); }
  bool number_float(number_float_t value, const string_t& text) override {
    char exact[64];
    const auto end = std::to_chars(exact, exact + sizeof exact, value).ptr;
    return note("f" + std::string(exact, end) + (std::signbit(value) ? "-" : "+") + clip(text));
  }
  bool string(string_t& value) override { return note('"' + clip(value)); }
  bool binary(binary_t&) override { return note("binary"); }
  bool start_object(std::size_t) override { return note("{"); }
  bool key(string_t& value) override { return note(':' + clip(value)); }
  bool end_object() override { return note("}"); }
  bool start_array(std::size_t) override { return note("["); }
  bool end_array() override { return note("]"); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    ++errors;
    return false;
  }
};

class Pieces : public std::streambuf {
 public:
  explicit Pieces(std::string_view text) : text_(text) {}

 protected:
  int_type underflow() override {
    if (at_ >= text_.size()) return traits_type::eof();
    const size_t size = std::min(piece_, text_.size() - at_);
    char* begin = const_cast<char*>(text_.data() + at_);
    setg(begin, begin, begin + size);
    at_ += size;
    piece_ = piece_ * 3 + 1;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
  size_t piece_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = welm::fuzz::input_text(data, size);
  EventLog library;
  const bool clean = !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string_view::npos;
  const bool taken = json::sax_parse(text, &library) && library.errors == 0 && clean;

  EventLog own;
  Pieces pieces(text);
  const bool read = welm::read_json_events(pieces, own);
  FUZZ_CHECK(read == taken);
  FUZZ_CHECK(own.errors == (read ? 0 : 1));
  if (taken) FUZZ_CHECK(own.events == library.events);

  // Cut after three bytes and one, each text keeps its beginning, and every
  // number its value.
  constexpr size_t longest = 3;
  EventLog library_cut(longest);
  json::sax_parse(text, &library_cut);
  EventLog cut;
  Pieces again(text);
  FUZZ_CHECK(welm::read_json_events(again, cut, longest) == read);
  if (read) FUZZ_CHECK(cut.events == library_cut.events);
  return 0;
}
