#include "osm/map_answer_reader.h"

#include "lib/json_document.h"

namespace welm {

namespace {

using nlohmann::json;

// What one kept value costs beyond its text.
constexpr size_t value_overhead = 64;

// The longest member name looked for outside tags and ids ("elements"): a
// longer key is none of them and is not held.
constexpr size_t longest_name = 8;

bool is_coordinate(const std::string& key) { return key == "lat" || key == "lon"; }

// What `value` costs as kept: its texts and keys, and each value beyond them.
size_t cost_of(const json& value) {
  size_t cost = value_overhead;
  if (value.is_string()) {
    cost += value.get_ref<const std::string&>().size();
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.items()) cost += key.size() + cost_of(member);
  } else if (value.is_array()) {
    for (const json& part : value) cost += cost_of(part);
  }
  return cost;
}

}  // namespace

bool MapAnswerReader::add(size_t bytes) {
  element_bytes_ += bytes;
  if (element_bytes_ > max_element_bytes) too_much_ = true;
  return !too_much_;
}

// A member given again replaces the one before, as in a parsed object, and
// what that one cost is counted no more.
void MapAnswerReader::drop(json& object, const std::string& key) {
  if (!object.is_object()) return;
  const auto found = object.find(key);
  if (found == object.end()) return;
  element_bytes_ -= key.size() + cost_of(*found);
  object.erase(found);
}

// A list or object put here is counted empty; what goes into it later is
// counted as it comes.
bool MapAnswerReader::put(json& object, const std::string& key, json value) {
  drop(object, key);
  if (!add(key.size() + cost_of(value))) return false;
  object[key] = std::move(value);
  return true;
}

bool MapAnswerReader::put_id_part(json value) {
  json& parent = *id_path_.back();
  if (parent.is_object()) return put(parent, levels_.back().key, std::move(value));
  if (!add(cost_of(value))) return false;
  parent.push_back(std::move(value));
  return true;
}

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
      if (key == "center" || (key == "type" && !value.is_string())) {
        drop(element_, key);
        return true;
      }
      if (is_coordinate(key)) {
        if (!value.is_number()) value = nullptr;  // there, but no number: the element is dropped
      } else if (key == "tags") {
        value = nullptr;  // there, but no object: every tag reads empty
      } else if (key != "id" && key != "type") {
        return true;
      }
      return put(element_, key, std::move(value));
    case Role::centre:
      if (!is_coordinate(key)) return true;
      return put(element_["center"], key, value.is_number() ? std::move(value) : json());
    case Role::tags:
      if (!value.is_string()) {
        drop(element_["tags"], key);
        return true;
      }
      return put(element_["tags"], key, std::move(value));
    case Role::id:
      return put_id_part(std::move(value));
    default:
      return true;
  }
}

MapAnswerReader::Role MapAnswerReader::role_of_child(bool object) {
  if (levels_.empty()) return object ? Role::answer : Role::skipped;
  const Level& parent = levels_.back();
  const std::string& key = parent.key;
  const json empty = object ? json::object() : json::array();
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
      element_ = json();
      element_bytes_ = 0;
      return Role::element;
    case Role::element:
      if (key == "id") {
        if (!put(element_, key, empty)) return Role::skipped;
        id_path_.assign(1, &element_[key]);
        return Role::id;
      }
      if (key == "center") {
        if (!object) {
          drop(element_, key);
          return Role::skipped;
        }
        return put(element_, key, empty) ? Role::centre : Role::skipped;
      }
      if (key == "tags") {
        if (!object) {
          put(element_, key, nullptr);
          return Role::skipped;
        }
        return put(element_, key, empty) ? Role::tags : Role::skipped;
      }
      if (key == "type") drop(element_, key);
      if (is_coordinate(key)) put(element_, key, nullptr);
      return Role::skipped;
    case Role::centre:
      if (is_coordinate(key)) put(element_["center"], key, nullptr);
      return Role::skipped;
    case Role::tags:
      drop(element_["tags"], key);
      return Role::skipped;
    case Role::id: {
      if (!put_id_part(empty)) return Role::skipped;
      json& id_parent = *id_path_.back();
      id_path_.push_back(id_parent.is_object() ? &id_parent[key] : &id_parent.back());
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
  if (too_much_) return false;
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

// Outside tags and ids a key is only compared with the names read, so one
// that is longer than all of them (or under a member nobody reads) is not
// held: an answer's keys may be as long as its texts.
bool MapAnswerReader::key(string_t& value) {
  Level& level = levels_.back();
  const bool kept = level.role == Role::tags || level.role == Role::id ||
                    (level.role != Role::skipped && value.size() <= longest_name);
  level.key = kept ? std::move(value) : std::string();
  return true;
}

bool MapAnswerReader::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
  return false;
}

}  // namespace welm
