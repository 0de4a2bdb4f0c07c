#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "platform/gtk_page_view.h"

#ifdef WELM_SANITIZED
// The script engine keeps blocks of its own where the leak checker cannot see them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk\n"; }
#endif

namespace welm {
namespace {

std::string described(const PlainValue& value) {
  if (const auto* number = std::get_if<double>(&value)) return std::to_string(*number);
  if (const auto* truth = std::get_if<bool>(&value)) return *truth ? "true" : "false";
  if (const auto* text = std::get_if<std::string>(&value)) return "'" + *text + "'";
  return "-";
}

std::string described(const PostedValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return "text " + *text;
  if (const auto* items = std::get_if<std::array<PlainValue, 4>>(&value)) {
    std::string list = "list";
    for (const auto& item : *items) list += " " + described(item);
    return list;
  }
  return "neither";
}

// A value the page posts, in the neutral form the protocol reads.
TEST(PostedValue, TheNeutralFormOfAScriptValue) {
  const struct {
    const char* script;
    std::string posted;
  } cases[] = {
      {"'{\"kind\":\"invoke\"}'", "text {\"kind\":\"invoke\"}"},
      {"'Bäcker – 😀'", "text Bäcker – 😀"},
      {"[3, 0, true, 'part']", "list 3.000000 0.000000 true 'part'"},
      {"[1.5, -2, false, '']", "list 1.500000 -2.000000 false ''"},
      {"[1, 2]", "list 1.000000 2.000000 - -"},
      {"[null, {}, [1], 'a', 'beyond']", "list - - - 'a'"},
      {"5", "neither"},
      {"({0: 1, 1: 0, 2: true, 3: 'x', length: 4})", "neither"},
      {"null", "neither"},
  };
  // One engine for the process, never torn down: the engine's teardown calls
  // the C++ library's shared-pointer release through this program's own copy,
  // which the sanitizer build checks against types it cannot see.
  static JSCContext* const context = jsc_context_new();
  for (const auto& c : cases) {
    JSCValue* value = jsc_context_evaluate(context, c.script, -1);
    EXPECT_EQ(described(posted_value_of(value)), c.posted) << c.script;
    g_object_unref(value);
  }
}

}  // namespace
}  // namespace welm
