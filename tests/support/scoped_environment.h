/*
 * Saves each variable's value before the first `set` of it, so repeated sets of one name still
 * restore the original. The destructor restores every saved name, unsetting those that had none,
 * then calls `tzset` so time functions read TZ again.
 */
#pragma once
// Sets environment variables for one test and puts the old values back.
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace welm::test {

class ScopedEnvironment {
 public:
  void set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first `set` of a name records its old value; later sets would otherwise save the
    // test's own value.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    apply(name, value);
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) apply(name, value);
    ::tzset();
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace welm::test
