#pragma once

#include <optional>
#include <string>

#include "host/bridge/bridge_types.h"

// The bridge's coercion of one script value to each declared parameter type, as a table of cases
// with the reason for each: the Linux coercion test checks CoerceArgument against it, and the
// Windows automation test checks the same answers through the IDispatch from VARIANTs.
namespace coercion_cases {

using namespace std::string_literals;

struct CCoercionCase {
  const char* what;
  ScriptValue value;
  BridgeType type;
  std::optional<BridgeArgument> expected;  // nullopt: type mismatch
};

inline const CCoercionCase kCoercionCases[] = {
    // To a string parameter.
    {"text is converted to windows-1251", "Мир"s, BridgeType::String, "\xCC\xE8\xF0"s},
    {"a CJK character arrives as a question mark", "a\xE4\xB8\xAD"s, BridgeType::String, "a?"s},
    {"a zero character ends the text", "ab\0c"s, BridgeType::String, "ab"s},
    {"an integral number is its decimal text", 42.0, BridgeType::String, "42"s},
    {"a negative number", -7.0, BridgeType::String, "-7"s},
    {"a fraction", 1.5, BridgeType::String, "1.5"s},
    {"an integral number beyond 32 bits", 3000000000.0, BridgeType::String, "3000000000"s},
    {"a huge number", 1e21, BridgeType::String, "1E+21"s},
    {"true as text", true, BridgeType::String, "-1"s},
    {"false as text", false, BridgeType::String, "0"s},
    {"undefined as text", std::monostate{}, BridgeType::String, ""s},
    {"null as text", CScriptNull{}, BridgeType::String, std::nullopt},
    {"U+FFFD, as a lone surrogate arrives, is a question mark", "a\xEF\xBF\xBD"s,
     BridgeType::String, "a?"s},
    // To a path parameter: a string's rules, but a zero character names nothing.
    {"a path is converted to windows-1251", "/tmp/Мир"s, BridgeType::Path,
     CBridgePath{"/tmp/\xCC\xE8\xF0"}},
    {"a zero character inside a path names nothing", "w.txt\0.jpg"s, BridgeType::Path,
     CBridgePath{"", true}},
    {"a number as a path", 7.0, BridgeType::Path, CBridgePath{"7"}},
    {"undefined as a path", std::monostate{}, BridgeType::Path, CBridgePath{""}},
    {"null as a path", CScriptNull{}, BridgeType::Path, std::nullopt},
    // To an integer parameter.
    {"a number", 7.0, BridgeType::Integer, std::int32_t{7}},
    {"numeric text", "1"s, BridgeType::Integer, std::int32_t{1}},
    {"numeric text with spaces and a sign", " -12 "s, BridgeType::Integer, std::int32_t{-12}},
    {"numeric text with an exponent", "1e3"s, BridgeType::Integer, std::int32_t{1000}},
    {"a half rounds to even", 2.5, BridgeType::Integer, std::int32_t{2}},
    {"another half rounds to even", "3.5"s, BridgeType::Integer, std::int32_t{4}},
    {"the largest integer", 2147483647.0, BridgeType::Integer, std::int32_t{2147483647}},
    {"beyond 32 bits", 2147483648.0, BridgeType::Integer, std::nullopt},
    {"text that is no number", "abc"s, BridgeType::Integer, std::nullopt},
    {"empty text", ""s, BridgeType::Integer, std::nullopt},
    {"hexadecimal is not numeric text", "0x10"s, BridgeType::Integer, std::nullopt},
    {"a number followed by text", "12abc"s, BridgeType::Integer, std::nullopt},
    {"true", true, BridgeType::Integer, std::int32_t{-1}},
    {"undefined", std::monostate{}, BridgeType::Integer, std::int32_t{0}},
    {"null", CScriptNull{}, BridgeType::Integer, std::nullopt},
    // To a boolean parameter.
    {"a non-zero number", 2.0, BridgeType::Boolean, true},
    {"zero", 0.0, BridgeType::Boolean, false},
    {"numeric text", "0"s, BridgeType::Boolean, false},
    {"non-zero numeric text", "-1"s, BridgeType::Boolean, true},
    {"the word true in any case", "TRUE"s, BridgeType::Boolean, true},
    {"the word false", "false"s, BridgeType::Boolean, false},
    {"other text", "yes"s, BridgeType::Boolean, std::nullopt},
    {"undefined", std::monostate{}, BridgeType::Boolean, false},
};

}  // namespace coercion_cases
