#include "osm/map_answer_reader.h"

#include "lib/json_document.h"

namespace welm {

namespace {

using nlohmann::json;

// What one kept value costs beyond its text.
constexpr size_t value_overhead = 64;

bool is_coordinate(const std::string& key) { return key == "lat" || key == "lon"; }

size_t text_size(const json& value) { return value.is_string() ? value.get_ref<const std::string&>().size() : 0; }

}  // namespace

bool MapAnswerReader::count(size_t bytes) {
  element_bytes_ += bytes + value_overhead;
  if (element_bytes_ > max_element_bytes) too_much_ = true;
  return !too_much_;
}

json& MapAnswerReader::id_slot() {
  json& parent = *id_path_.back();
  if (parent.is_array()) {
    parent.push_back(nullptr);
    return parent.back();
  }
  return parent[levels_.back().key];
}

// Later members of the same name replace earlier ones, as in a parsed object.
bool MapAnswerReader::scalar(json value) {
  if (levels_.empty()) return true;  // an answer that is no object has no elements
  const Level& level = levels_.back();
  const std::string& key = level.key;
  switch (level.role) {
    case Role::answer:
      if (key == "elements") {
        sink_.restart();
      } else if (key == "remark") {
        cut_short_ = value.is_string() && value.get_ref<const std::string&>().starts_with("runtime error");
      }
      return true;
    case Role::element:
      if (key == "type") {
        if (!value.is_string()) {
          element_.erase("type");
          return true;
        }
      } else if (is_coordinate(key)) {
        if (!value.is_number()) value = nullptr;  // there, but no number: the element is dropped
      } else if (key == "center") {
        element_.erase("center");
        return true;
      } else if (key == "tags") {
        value = nullptr;  // there, but no object: every tag reads empty
      } else if (key != "id") {
        return true;
      }
      if (!count(key.size() + text_size(value))) return false;
      element_[key] = std::move(value);
      return true;
    case Role::centre:
      if (is_coordinate(key)) element_["center"][key] = value.is_number() ? std::move(value) : json();
      return true;
    case Role::tags:
      if (!value.is_string()) {
        element_["tags"].erase(key);
        return true;
      }
      if (!count(key.size() + text_size(value))) return false;
      element_["tags"][key] = std::move(value);
      return true;
    case Role::id:
      if (!count(text_size(value))) return false;
      id_slot() = std::move(value);
      return true;
    default:
      return true;
  }
}

MapAnswerReader::Role MapAnswerReader::role_of_child(bool object) {
  if (levels_.empty()) return object ? Role::answer : Role::skipped;
  const Level& parent = levels_.back();
  const std::string& key = parent.key;
  switch (parent.role) {
    case Role::answer:
      if (key == "elements") {
        sink_.restart();
        return object ? Role::skipped : Role::elements;
      }
      if (key == "remark") cut_short_ = false;
      return Role::skipped;
    case Role::elements:
      if (!object) return Role::skipped;
      element_ = json::object();
      element_bytes_ = 0;
      return Role::element;
    case Role::element:
      if (key == "id") {
        json& slot = element_["id"];
        slot = object ? json::object() : json::array();
        id_path_.assign(1, &slot);
        return Role::id;
      }
      if (key == "center") {
        if (!object) {
          element_.erase("center");
          return Role::skipped;
        }
        element_["center"] = json::object();
        return Role::centre;
      }
      if (key == "tags") {
        if (!object) {
          element_["tags"] = nullptr;
          return Role::skipped;
        }
        element_["tags"] = json::object();
        return Role::tags;
      }
      if (key == "type") element_.erase("type");
      if (is_coordinate(key)) element_[key] = nullptr;
      return Role::skipped;
    case Role::centre:
      if (is_coordinate(key)) element_["center"][key] = nullptr;
      return Role::skipped;
    case Role::tags:
      element_["tags"].erase(key);
      return Role::skipped;
    case Role::id: {
      json& slot = id_slot();
      slot = object ? json::object() : json::array();
      id_path_.push_back(&slot);
      return Role::id;
    }
    default:
      return Role::skipped;
  }
}

bool MapAnswerReader::open(bool object) {
  // Too deep counts as unreadable, like every JSON text from outside.
  if (levels_.size() >= static_cast<size_t>(max_json_depth)) return false;
  const Role role = role_of_child(object);
  if (role == Role::id && !count(0)) return false;
  levels_.push_back({role, {}});
  return true;
}

bool MapAnswerReader::close() {
  const Role role = levels_.back().role;
  levels_.pop_back();
  if (role == Role::id) id_path_.pop_back();
  if (role != Role::element) return true;
  const bool kept = !element_.contains("tags") || sink_.take(element_);
  if (!kept) too_much_ = true;
  element_ = json();
  return kept;
}

bool MapAnswerReader::null() { return scalar(nullptr); }
bool MapAnswerReader::boolean(bool value) { return scalar(value); }
bool MapAnswerReader::number_integer(number_integer_t value) { return scalar(value); }
bool MapAnswerReader::number_unsigned(number_unsigned_t value) { return scalar(value); }
bool MapAnswerReader::number_float(number_float_t value, const string_t&) { return scalar(value); }
bool MapAnswerReader::string(string_t& value) { return scalar(std::move(value)); }
bool MapAnswerReader::binary(binary_t&) { return true; }  // JSON text has none
bool MapAnswerReader::start_object(std::size_t) { return open(true); }
bool MapAnswerReader::start_array(std::size_t) { return open(false); }
bool MapAnswerReader::end_object() { return close(); }
bool MapAnswerReader::end_array() { return close(); }

bool MapAnswerReader::key(string_t& value) {
  if (levels_.back().role == Role::id && !count(value.size())) return false;
  levels_.back().key = std::move(value);
  return true;
}

bool MapAnswerReader::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
  return false;
}

}  // namespace welm
