#include "host/bridge/coercion.h"

#include <gtest/gtest.h>

#include "tests/host/coercion_cases.h"

namespace {

using namespace std::string_literals;
using coercion_cases::kCoercionCases;

TEST(CoerceArgument, FollowsTheVariantConversionTable) {
  for (const auto& c : kCoercionCases) {
    EXPECT_EQ(CoerceArgument(c.value, c.type), c.expected) << c.what;
  }
}

TEST(ResultToScript, StringsIntegersAndNoValue) {
  EXPECT_EQ(ResultToScript(CBridgeOutcome("\xCC\xE8\xF0")), ScriptValue("Мир"s));
  EXPECT_EQ(ResultToScript(CBridgeOutcome(""s)), ScriptValue(""s)) << "never null or undefined";
  EXPECT_EQ(ResultToScript(CBridgeOutcome(std::int32_t{-5})), ScriptValue(-5.0));
  EXPECT_EQ(ResultToScript(CBridgeOutcome()), ScriptValue(std::monostate{}));
}

}  // namespace
