#pragma once
// Reading a map-data answer while it arrives: each element is handed on as
// soon as it is complete, with only the members the business records read,
// so that memory follows what is kept, not the size of the answer.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace welm {

// Takes the elements of one answer, one by one.
class ElementSink {
 public:
  virtual ~ElementSink() = default;
  // What was taken so far counts no more: another server's answer begins,
  // or the answer names its elements once again (the last one counts).
  virtual void restart() = 0;
  // One element that has "tags". False refuses the answer: it holds more
  // than can be kept.
  virtual bool take(const nlohmann::json& element) = 0;
};

// Of each element it keeps "type" (a text), "id" (any value), "lat" and
// "lon" (numbers; any other value as null), "center" (its "lat" and "lon")
// and "tags" (the text values; tags that are no object as null). An element
// without "tags" is not handed on. Elements are read from the member
// "elements" of the answer when it is an object and that member a list.
class MapAnswerReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  // What is kept of one element, at most: far beyond the largest element of
  // the map data (a few hundred tags of at most 255 characters). A member
  // given again replaces the earlier one and counts once.
  static constexpr size_t max_element_bytes = 8 * 1024 * 1024;

  // No longer text is ever kept (it would not fit into an element), so the
  // stream reading the answer may cut longer ones there (JsonStream).
  static constexpr size_t longest_text = max_element_bytes;

  explicit MapAnswerReader(ElementSink& sink) : sink_(sink) {}

  // The server stopped the query (time or memory limit) and sent what it had
  // so far: partial elements, announced only in the top-level "remark".
  bool cut_short() const { return cut_short_; }

  // The answer holds more than can be kept: an element larger than
  // `max_element_bytes`, or one that the sink refused.
  bool too_much() const { return too_much_; }

  bool null() override;
  bool boolean(bool value) override;
  bool number_integer(number_integer_t value) override;
  bool number_unsigned(number_unsigned_t value) override;
  bool number_float(number_float_t value, const string_t& text) override;
  bool string(string_t& value) override;
  bool binary(binary_t& value) override;
  bool start_object(std::size_t elements) override;
  bool key(string_t& value) override;
  bool end_object() override;
  bool start_array(std::size_t elements) override;
  bool end_array() override;
  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& error) override;

 private:
  enum class Role { skipped, answer, elements, element, centre, tags, id };
  struct Level {
    Role role;
    std::string key;  // the member whose value comes next (objects), where it matters
  };

  bool scalar(nlohmann::json value);
  bool open(bool object);
  bool close();
  Role role_of_child(bool object);
  bool add(size_t bytes);
  bool put(nlohmann::json& object, const std::string& key, nlohmann::json value);
  void drop(nlohmann::json& object, const std::string& key);
  bool put_id_part(nlohmann::json value);

  ElementSink& sink_;
  std::vector<Level> levels_;
  nlohmann::json element_;  // null until a member is kept
  size_t element_bytes_ = 0;  // what is kept of it, as `put` counts
  std::vector<nlohmann::json*> id_path_;  // the open lists and objects of an id
  bool cut_short_ = false;
  bool too_much_ = false;
};

}  // namespace welm
