#pragma once
// One command call from the page: its name, its named arguments, and the
// channel that takes exactly one answer. Events to the page go the same way.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "lib/result.h"

namespace welm {

// Room that the text of a large answer leaves free behind itself: on the way
// to the page the answer goes into its envelope, and the envelope into the
// arguments of the page function that brings it, in the same buffer.
inline constexpr size_t answer_room = 80;

// Where answers and events of calls go: the page in the window, or a test.
class Responder {
 public:
  virtual ~Responder() = default;
  // `json` is the compact JSON text of the success value or of the error string.
  virtual void answer(bool ok, std::string json) = 0;
  virtual void emit(std::string event, std::string payload_json) = 0;
};

class Call {
 public:
  Call(std::string name, nlohmann::json args, std::shared_ptr<Responder> responder,
       std::shared_ptr<const AppState> state);

  const std::string& name() const { return name_; }
  const nlohmann::json& args() const { return args_; }
  const AppState& app_state() const { return *state_; }
  std::shared_ptr<const AppState> shared_app_state() const { return state_; }
  std::shared_ptr<Responder> shared_responder() const { return responder_; }

  // Exactly one of these takes effect per call; later ones are ignored.
  // Records keep their key order (ordered_json); passed-through values come
  // as `json`, whose keys are sorted.
  void resolve(const nlohmann::ordered_json& value) const;
  void resolve(const nlohmann::json& value) const;
  // The same for a value of megabytes, given up: its text is written once,
  // at its final size and with `answer_room` to spare, and the value is let
  // go before the text goes on.
  void resolve_large(nlohmann::ordered_json&& value) const;
  // A success value already written as compact JSON text.
  void resolve_text(std::string text) const;
  void reject(const std::string& text) const;
  bool answered() const { return answered_->load(); }

  // Sends an event to the page; it arrives before any later answer.
  void emit(const std::string& event, const nlohmann::ordered_json& payload) const;

  // Argument readers: on a missing or mistyped key they reject the call with
  // the shell's invalid-args text and give nothing back.
  std::optional<std::string> arg_string(const std::string& key) const;
  std::optional<uint32_t> arg_u32(const std::string& key) const;
  std::optional<std::vector<std::string>> arg_string_list(const std::string& key) const;
  std::optional<nlohmann::json> arg_json(const std::string& key) const;

  // The served state's client that `which` names (`&AppState::api_client` or
  // `&AppState::site_client`). Without one the call is refused, with the same
  // text whichever command asks, and nothing is given.
  std::shared_ptr<const HttpClient> http_client(std::shared_ptr<const HttpClient> AppState::*which) const;

 private:
  void deliver(bool ok, std::string json) const;
  const nlohmann::json* find_arg(const std::string& key) const;
  void reject_arg(const std::string& key, const std::string& detail) const;

  std::string name_;
  nlohmann::json args_;
  std::shared_ptr<Responder> responder_;
  std::shared_ptr<const AppState> state_;
  std::shared_ptr<std::atomic<bool>> answered_;
};

using CommandFn = void (*)(const Call&);

// Runs `run` so that the call answers exactly once, whatever happens inside it:
// a call it leaves unanswered is refused with `internal_error_text` of what
// it threw, or with `no_answer_text`.
void run_answering_once(CommandFn run, const Call& call);

// "Interner Fehler: {what}" for an exception that escaped a command,
// "Interner Fehler" for anything else thrown.
std::string internal_error_text(const std::exception_ptr& error);
inline constexpr char no_answer_text[] = "Interner Fehler: keine Antwort";

// A call whose arguments are still to be read: the page's message may hold a
// whole document, so it is parsed on the thread that runs the command.
struct IncomingCall {
  std::string name;
  // The arguments, or the text the call is refused with.
  std::function<Result<nlohmann::json, std::string>()> read_args;
  std::shared_ptr<Responder> responder;
  std::shared_ptr<const AppState> app_state;

  // The call with the arguments read; a call that could not be read is refused here and gives nothing.
  std::optional<Call> read() const;
};

// A JSON value named the way the shell's type-mismatch messages name it:
// null, boolean `true`, string "x", integer `3`, floating point `1.5`, sequence, map.
std::string describe_json_value(const nlohmann::json& value);

// "invalid args `{key}` for command `{command}`: {detail}"
std::string invalid_args_text(const std::string& key, const std::string& command, const std::string& detail);

// The invalid-args text for a key the call lacks.
std::string missing_arg_text(const std::string& key, const std::string& command);

}  // namespace welm
