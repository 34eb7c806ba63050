// How the failure trace and the call trace write one bridge call for a page author.
#include "host/bridge/call_trace.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

std::string Cyrillic(std::size_t characters) {
  std::string text;
  for (std::size_t i = 0; i < characters; ++i) {
    text += "ж";
  }
  return text;
}

CInvocationResult Answered(ScriptValue value) {
  return {std::nullopt, std::move(value), {}};
}

TEST(CallTrace, ArgumentsAndResultsReadAsScriptWritesThem) {
  struct Case {
    std::vector<ScriptValue> m_arguments;
    CInvocationResult m_result;
    std::string m_expected;
    const char* m_why;
  };
  const Case cases[] = {
      {{}, Answered(std::monostate{}), "m() → undefined", "no arguments, no result"},
      {{std::string("a\"b\\c\nd\te"), 2.0, -7.0, 1.5, true, false, CScriptNull{}},
       Answered(std::string("")),
       R"(m("a\"b\\c\nd\te", 2, -7, 1.5, true, false, null) → "")",
       "strings escaped, whole numbers without a fraction"},
      {{Cyrillic(200)},
       Answered(4.0),
       "m(\"" + Cyrillic(200) + "\") → 4",
       "200 characters are not cut, though they are 400 bytes"},
      {{Cyrillic(201)},
       Answered(Cyrillic(300)),
       "m(\"" + Cyrillic(200) + "\"…) → \"" + Cyrillic(200) + "\"…",
       "longer strings are cut at 200 characters, the result too"},
      {{std::string("\x01")}, Answered(0.0), R"(m("\x01") → 0)", "control characters shown"},
      {{1.0, std::string("x")},
       {BridgeError::TypeMismatch, {}, {}},
       "m(1, \"x\") → throws DISP_E_TYPEMISMATCH",
       "an error raised into script"},
      {{std::string("a")},
       {std::nullopt, 0.0, {true, std::nullopt}},
       R"(m("a") → 0: failed (the service gives no cause))",
       "a failure without a cause"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeBridgeCall("m", c.m_arguments, c.m_result), c.m_expected) << c.m_why;
  }
}

TEST(CallTrace, AFailureEndsWithItsCauseAsTheServiceDescribesIt) {
  const platform::CError cause = platform::CError::System(ENOENT);
  const std::vector<ScriptValue> arguments{std::string("/nonexistent/a.txt"), std::string("t")};
  const CInvocationResult result{std::nullopt, 0.0, {true, cause.Describe()}};
  const std::string text = DescribeBridgeCall("fs_write", arguments, result);
  EXPECT_EQ(text, R"(fs_write("/nonexistent/a.txt", "t") → 0: )" + cause.Describe());
  EXPECT_NE(text.find("No such file or directory"), std::string::npos);
}

}  // namespace
