/*
 * Turns one finished bridge call into readable text: method, arguments, then the error or the
 * value with its noted failure. Arguments and result both go through ScriptText, which hands
 * strings to Quoted for cutting and escaping. No state is kept between calls.
 */
#include "host/bridge/call_trace.h"

#include <cmath>
#include <cstdio>

namespace {

// Where the text's first `count` characters end: UTF-8 continuation bytes belong to the
// character before them.
std::size_t CharacterBoundary(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    // `seen` grows at lead bytes only, so the loop stops on the first byte of character count + 1.
    // With count 1, "яb" gives 2, past both bytes of "я".
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count) {
      break;
    }
  }
  return at;
}

std::string Quoted(std::string_view text) {
  // Cut before escaping: the limit counts the characters of the value, and an escape is never
  // split.
  const std::size_t cut = CharacterBoundary(text, kTracedStringLength);
  std::string quoted = "\"";
  for (char c : text.substr(0, cut)) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
        // escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  quoted += "\"";
  if (cut < text.size()) {
    quoted += "…";
  }
  return quoted;
}

std::string ScriptText(const ScriptValue& value) {
  struct {
    std::string operator()(std::monostate) const { return "undefined"; }
    std::string operator()(CScriptNull) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(double d) const {
      // Whole numbers as script prints them, without a fraction.
      const bool whole = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15;
      char text[32];
      // 5.0 prints "5", while 0.1 prints "0.10000000000000001": 17 digits tell any two doubles
      // apart.
      std::snprintf(text, sizeof text, whole ? "%.0f" : "%.17g", d);
      return text;
    }
    std::string operator()(const std::string& s) const { return Quoted(s); }
  } visitor;
  return std::visit(visitor, value);
}

}  // namespace

std::string DescribeBridgeCall(std::string_view method, std::span<const ScriptValue> arguments,
                               const CInvocationResult& result) {
  std::string text(method);
  text += "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    text += (i == 0 ? "" : ", ") + ScriptText(arguments[i]);
  }
  text += ") → ";
  // A raised error has no value to show, so the text ends here.
  if (result.m_error) {
    return text + "throws " + BridgeErrorName(*result.m_error);
  }
  text += ScriptText(result.m_value);
  if (result.m_failure.m_failed) {
    // A cause names the path the system was given, which is UTF-8 already.
    text += result.m_failure.m_cause ? ": " + *result.m_failure.m_cause
                                     : ": failed (the service gives no cause)";
  }
  return text;
}
