#include "host/bridge/coercion.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/ascii_text.h"
#include "platform/code_page.h"

// The coercion table (script value -> declared parameter type):
//
//   script value   | string                     | integer                    | boolean
//   ---------------+----------------------------+----------------------------+-----------------
//   undefined      | ""                         | 0                          | false
//   null           | type mismatch              | type mismatch              | type mismatch
//   true / false   | "-1" / "0"                 | -1 / 0                     | as is
//   number         | decimal text (see below)   | rounded half to even;      | true when not 0
//                  |                            | outside 32 bits: mismatch  |
//   string         | windows-1251, "?" for what | numeric text: its value,   | "true"/"false" in
//                  | 1251 lacks, cut at a zero  | rounded; else mismatch     | any case, or
//                  | character                  |                            | numeric text != 0
//
// A path parameter takes what a string parameter takes, except that a string with a zero
// character in it names nothing (the call then answers its failure without running) instead
// of being cut. A lone surrogate is a character 1251 lacks like any other: the extension hands
// it over as U+FFFD, the headless host's JSON reader likewise, and it arrives as "?".
//
// A boolean without the alphabetic flag converts to text as the integer it stands for, so true
// reads "-1". Decimal text of a number: an integral value in 32 bits as "%d", any other value
// with up to 15 significant digits ("1.5", "1E+21"). Numeric text may have white space around it,
// a sign, a fraction and an exponent. The integer parameter's overflow error of the target
// platform is reported as a type mismatch here, the one coercion error the bridge names.

namespace {

std::string NumberToText(double number) {
  char text[64];
  if (std::nearbyint(number) == number && number >= std::numeric_limits<std::int32_t>::min() &&
      number <= std::numeric_limits<std::int32_t>::max()) {
    std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(number));
  } else {
    std::snprintf(text, sizeof text, "%.15G", number);
  }
  return text;
}

std::optional<double> NumericTextValue(std::string_view text) {
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isSpace(text.back())) {
    text.remove_suffix(1);
  }
  // Only a plain decimal number: strtod alone would also take hexadecimal, "inf" and "nan".
  std::size_t at = 0;
  auto digits = [&] {
    std::size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      ++at;
    }
    return at - start;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
  }
  std::size_t mantissaDigits = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissaDigits += digits();
  }
  if (mantissaDigits == 0) {
    return std::nullopt;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    if (digits() == 0) {
      return std::nullopt;
    }
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  return std::strtod(std::string(text).c_str(), nullptr);
}

std::optional<std::int32_t> NumberToInteger(double number) {
  // The target platform rounds half to even ("banker's rounding"); so does nearbyint by default.
  double rounded = std::nearbyint(number);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(rounded);
}

std::optional<BridgeArgument> ToString(const ScriptValue& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    return std::string();
  }
  if (auto* flag = std::get_if<bool>(&value)) {
    return std::string(*flag ? "-1" : "0");
  }
  if (auto* number = std::get_if<double>(&value)) {
    return NumberToText(*number);
  }
  if (auto* text = std::get_if<std::string>(&value)) {
    return platform::Utf8ToAnsi(*text);
  }
  return std::nullopt;
}

std::optional<BridgeArgument> ToPath(const ScriptValue& value) {
  if (auto* text = std::get_if<std::string>(&value);
      text != nullptr && text->find('\0') != std::string::npos) {
    return CBridgePath{{}, /*m_namesNothing=*/true};
  }
  auto coerced = ToString(value);
  if (!coerced) {
    return std::nullopt;
  }
  return CBridgePath{std::get<std::string>(std::move(*coerced))};
}

std::optional<BridgeArgument> ToInteger(const ScriptValue& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    return std::int32_t{0};
  }
  if (auto* flag = std::get_if<bool>(&value)) {
    return std::int32_t{*flag ? -1 : 0};
  }
  std::optional<double> number;
  if (auto* given = std::get_if<double>(&value)) {
    number = *given;
  } else if (auto* text = std::get_if<std::string>(&value)) {
    number = NumericTextValue(*text);
  }
  if (!number) {
    return std::nullopt;
  }
  auto integer = NumberToInteger(*number);
  if (!integer) {
    return std::nullopt;
  }
  return *integer;
}

std::optional<BridgeArgument> ToBoolean(const ScriptValue& value) {
  if (std::holds_alternative<std::monostate>(value)) {
    return false;
  }
  if (auto* flag = std::get_if<bool>(&value)) {
    return *flag;
  }
  if (auto* number = std::get_if<double>(&value)) {
    return *number != 0;
  }
  if (auto* text = std::get_if<std::string>(&value)) {
    if (platform::EqualsIgnoringAsciiCase(*text, "true")) {
      return true;
    }
    if (platform::EqualsIgnoringAsciiCase(*text, "false")) {
      return false;
    }
    if (auto number = NumericTextValue(*text)) {
      return *number != 0;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<BridgeArgument> CoerceArgument(const ScriptValue& value, BridgeType type) {
  switch (type) {
    case BridgeType::String:
      return ToString(value);
    case BridgeType::Path:
      return ToPath(value);
    case BridgeType::Integer:
      return ToInteger(value);
    case BridgeType::Boolean:
      return ToBoolean(value);
    case BridgeType::None:
      break;
  }
  return std::nullopt;
}

ScriptValue ResultToScript(const CBridgeOutcome& outcome) {
  const auto& value = outcome.Value();
  if (auto* text = std::get_if<std::string>(&value)) {
    return platform::AnsiToUtf8(*text);
  }
  if (auto* integer = std::get_if<std::int32_t>(&value)) {
    return static_cast<double>(*integer);
  }
  return std::monostate{};
}
