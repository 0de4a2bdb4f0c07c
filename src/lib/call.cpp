/*
 * Makes each command call answer exactly once and read its arguments with the shell's error texts.
 * Every answer path ends in deliver, whose shared atomic flag lets the first resolve or reject
 * through and drops the rest; copies of a Call share that flag. The argument readers build on
 * find_arg and arg_json and reject the call themselves, so a caller that gets nullopt only
 * returns. IncomingCall::read parses arguments late, and run_answering_once turns a throw or
 * silence into a refusal.
 */
#include "lib/call.h"

#include <cmath>
#include <exception>
#include <limits>

namespace welm {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::string invalid_type(const json& value, const std::string& expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + expected;
}

// Counts what the serializer writes, and keeps none of it.
class CountingOutput : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  // Only lengths are kept; a run of characters counts by its length.
  void write_character(char) override { ++count; }
  void write_characters(const char*, std::size_t length) override { count += length; }
  size_t count = 0;
};

// Writes the compact text of `value` as `dump` does.
void write_compact(const ordered_json& value, nlohmann::detail::output_adapter_t<char> out) {
  // Not pretty-printed, so the indent character is unused; broken UTF-8 in strings is replaced
  // rather than thrown, as in every other dump here.
  nlohmann::detail::serializer<ordered_json> serializer(std::move(out), ' ', json::error_handler_t::replace);
  serializer.dump(value, false, false, 0);
}

}  // namespace

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    // Replacing broken bytes: describing a value must never throw.
    case json::value_t::string: return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_args_text(const std::string& key, const std::string& command, const std::string& detail) {
  return "invalid args `" + key + "` for command `" + command + "`: " + detail;
}

std::string missing_arg_text(const std::string& key, const std::string& command) {
  // Example: key "data" and command "save_state" give "invalid args `data` for command
  // `save_state`: command save_state missing required key data".
  return invalid_args_text(key, command, "command " + command + " missing required key " + key);
}

Call::Call(std::string name, json args, std::shared_ptr<Responder> responder, std::shared_ptr<const AppState> state)
    : name_(std::move(name)),
      args_(std::move(args)),
      responder_(std::move(responder)),
      state_(std::move(state)),
      answered_(std::make_shared<std::atomic<bool>>(false)) {}

// exchange sets the flag and returns its old value in one step, so of two racing answers only the
// first reaches the responder.
void Call::deliver(bool ok, std::string text) const {
  if (answered_->exchange(true)) return;
  responder_->answer(ok, std::move(text));
}

void Call::resolve(const ordered_json& value) const {
  deliver(true, value.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Call::resolve(const json& value) const {
  deliver(true, value.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Call::resolve_large(ordered_json&& value) const {
  // Skips both passes over the value when the call is already answered, since deliver would drop
  // the text anyway.
  if (answered()) return;
  // Counted first: a text grown step by step stands in memory twice at each step.
  auto counter = std::make_shared<CountingOutput>();
  // The first pass measures the compact text without keeping it.
  write_compact(value, counter);
  std::string text;
  // Reserved once at the measured size plus answer_room, so the second pass never reallocates.
  text.reserve(counter->count + answer_room);
  write_compact(value, nlohmann::detail::output_adapter<char>(text));
  // Frees the tree before the text is handed on, so the two are not held together while the answer
  // travels.
  value = nullptr;
  deliver(true, std::move(text));
}

void Call::resolve_text(std::string text) const { deliver(true, std::move(text)); }

void Call::reject(const std::string& text) const {
  // The refusal goes out as a JSON string literal, so the text is quoted and escaped: abc is sent
  // as "abc".
  deliver(false, json(text).dump(-1, ' ', false, json::error_handler_t::replace));
}

void Call::emit(const std::string& event, const ordered_json& payload) const {
  // Events leave the answered flag alone, so they are sent whether or not the call has answered.
  responder_->emit(event, payload.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::shared_ptr<const HttpClient> Call::http_client(std::shared_ptr<const HttpClient> AppState::*which) const {
  // A call without state is handled like a state without that client: refused and given null, so
  // the caller must check for null and return.
  std::shared_ptr<const HttpClient> client = state_ ? (*state_).*which : nullptr;
  if (!client) reject("Interner Fehler: kein HTTP-Client");
  return client;
}

const json* Call::find_arg(const std::string& key) const {
  // Arguments that are not an object, such as null or a list, have no keys, so every reader
  // reports the key as missing.
  if (!args_.is_object()) return nullptr;
  const auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

void Call::reject_arg(const std::string& key, const std::string& detail) const {
  reject(invalid_args_text(key, name_, detail));
}

std::optional<json> Call::arg_json(const std::string& key) const {
  const json* value = find_arg(key);
  if (!value) {
    reject(missing_arg_text(key, name_));
    return std::nullopt;
  }
  return *value;
}

std::optional<std::string> Call::arg_string(const std::string& key) const {
  auto value = arg_json(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    reject_arg(key, invalid_type(*value, "a string"));
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<uint32_t> Call::arg_u32(const std::string& key) const {
  auto value = arg_json(key);
  if (!value) return std::nullopt;
  // Unsigned numbers: 4294967295 is accepted, 4294967296 is refused with its value in the text.
  if (value->is_number_unsigned()) {
    const auto n = value->get<uint64_t>();
    if (n <= std::numeric_limits<uint32_t>::max()) return static_cast<uint32_t>(n);
    reject_arg(key, "invalid value: integer `" + value->dump() + "`, expected u32");
    return std::nullopt;
  }
  if (value->is_number_integer() && value->get<int64_t>() >= 0 &&
      value->get<int64_t>() <= std::numeric_limits<uint32_t>::max()) {
    return static_cast<uint32_t>(value->get<int64_t>());
  }
  // A negative integer such as -1 ends here and is refused as an out-of-range value, not as a
  // wrong type.
  if (value->is_number_integer()) {
    reject_arg(key, "invalid value: integer `" + value->dump() + "`, expected u32");
    return std::nullopt;
  }
  // Floats, strings and other types get a type-mismatch text, e.g. 1.5 gives "invalid type:
  // floating point `1.5`, expected u32".
  reject_arg(key, invalid_type(*value, "u32"));
  return std::nullopt;
}

std::optional<std::vector<std::string>> Call::arg_string_list(const std::string& key) const {
  auto value = arg_json(key);
  if (!value) return std::nullopt;
  if (!value->is_array()) {
    reject_arg(key, invalid_type(*value, "a sequence"));
    return std::nullopt;
  }
  std::vector<std::string> list;
  // Reserves room for every element, though a rejected list returns early.
  list.reserve(value->size());
  for (const auto& item : *value) {
    // The first non-string element rejects the whole list; no partial list is returned.
    if (!item.is_string()) {
      reject_arg(key, invalid_type(item, "a string"));
      return std::nullopt;
    }
    list.push_back(item.get<std::string>());
  }
  return list;
}

std::string internal_error_text(const std::exception_ptr& error) {
  try {
    // Rethrowing is how the stored exception's message is reached.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::string("Interner Fehler: ") + e.what();
  } catch (...) {
    return "Interner Fehler";
  }
}

// A command that answers and then throws keeps its first answer; the rejection from the catch is
// dropped by deliver.
void run_answering_once(CommandFn run, const Call& call) {
  try {
    run(call);
  } catch (...) {
    call.reject(internal_error_text(std::current_exception()));
  }
  // Covers a command that returned normally without answering.
  if (!call.answered()) call.reject(no_answer_text);
}

std::optional<Call> IncomingCall::read() const {
  // Built with empty arguments only so that a failed read can be refused; it shares the responder,
  // so its refusal reaches the page.
  Call call(name, json::object(), responder, app_state);
  try {
    auto args = read_args();
    // The returned call is a new Call with its own unset flag, so it can still answer after this
    // placeholder is dropped.
    if (args) return Call(name, std::move(*args), responder, app_state);
    call.reject(args.error());
  } catch (const std::exception& error) {
    // Only exceptions derived from std::exception are caught here; anything else thrown by
    // read_args leaves this function.
    call.reject(std::string("Interner Fehler: ") + error.what());
  }
  return std::nullopt;
}

}  // namespace welm
