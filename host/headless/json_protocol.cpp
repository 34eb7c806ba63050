#include "host/headless/json_protocol.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "host/bridge/dispatch.h"

namespace {

using nlohmann::json;

std::string Answer(const json& answer) {
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// {"result":"text"} as Answer writes it, for a text of ASCII characters only (nullopt for any
// other). The library checks every byte of a string as UTF-8 on its way out, which for a listing
// of 100,000 names took as long as reading the folder; an ASCII text needs no such check, and
// its runs of plain characters are copied whole. Escapes as the library writes them.
std::optional<std::string> AsciiResultAnswer(const std::string& text) {
  static constexpr char kHead[] = R"({"result":")";
  static constexpr char kTail[] = R"("})";
  std::string answer;
  answer.reserve(sizeof kHead + text.size() + sizeof kTail);
  answer += kHead;
  std::size_t runStart = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      return std::nullopt;
    }
    if (byte >= 0x20 && byte != '"' && byte != '\\') {
      continue;
    }
    answer.append(text, runStart, at - runStart);
    runStart = at + 1;
    switch (byte) {
      case '"':
        answer += "\\\"";
        break;
      case '\\':
        answer += "\\\\";
        break;
      case '\b':
        answer += "\\b";
        break;
      case '\f':
        answer += "\\f";
        break;
      case '\n':
        answer += "\\n";
        break;
      case '\r':
        answer += "\\r";
        break;
      case '\t':
        answer += "\\t";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        answer += "\\u00";
        answer += kHex[byte >> 4];
        answer += kHex[byte & 0x0F];
      }
    }
  }
  answer.append(text, runStart, text.size() - runStart);
  answer += kTail;
  return answer;
}

std::optional<ScriptValue> ArgumentFromJson(const json& value) {
  switch (value.type()) {
    case json::value_t::string:
      return ScriptValue(value.get<std::string>());
    case json::value_t::boolean:
      return ScriptValue(value.get<bool>());
    case json::value_t::null:
      return ScriptValue(CScriptNull{});
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return ScriptValue(value.get<double>());
    default:
      return std::nullopt;
  }
}

// The code unit of a "\uXXXX" escape starting at `at`, if one does.
std::optional<unsigned> EscapedUnit(std::string_view line, std::size_t at) {
  if (line.size() - std::min(at, line.size()) < 6 || line[at] != '\\' || line[at + 1] != 'u') {
    return std::nullopt;
  }
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = line[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) {
      return std::nullopt;
    }
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

// Script strings may hold a lone surrogate, which the JSON reader refuses; the bridge takes it
// as a character windows-1251 lacks like any other, so its escape becomes U+FFFD's (then "?").
std::string WithLoneSurrogatesReplaced(std::string_view line) {
  if (line.find("\\u") == std::string_view::npos) {
    return std::string(line);
  }
  auto isHigh = [](unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  auto isLow = [](unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  std::string result;
  result.reserve(line.size());
  bool inString = false;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == '"') {
      inString = !inString;
    }
    if (!inString || c != '\\') {
      result += c;
      ++at;
      continue;
    }
    auto unit = EscapedUnit(line, at);
    if (!unit) {
      result.append(line.substr(at, 2));  // any other escape, the escaped character kept
      at += 2;
      continue;
    }
    std::size_t length = 6;
    if (isHigh(*unit)) {
      if (auto next = EscapedUnit(line, at + 6); next && isLow(*next)) {
        length = 12;
      }
    }
    if (length == 6 && (isHigh(*unit) || isLow(*unit))) {
      result += "\\uFFFD";
    } else {
      result.append(line.substr(at, length));
    }
    at += length;
  }
  return result;
}

json ResultToJson(const ScriptValue& value) {
  if (auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  if (auto* number = std::get_if<double>(&value)) {
    // Integer results are 32-bit numbers; print them without a fraction.
    return static_cast<std::int64_t>(*number);
  }
  return nullptr;
}

}  // namespace

std::optional<CBridgeRequest> ParseBridgeRequest(std::string_view requestLine) {
  // The parser would stop at a zero byte and run what stands before it.
  if (requestLine.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  json request = json::parse(WithLoneSurrogatesReplaced(requestLine), nullptr,
                             /*allow_exceptions=*/false);
  if (!request.is_array() || request.empty() || !request[0].is_string()) {
    return std::nullopt;
  }
  CBridgeRequest parsed{request[0].get<std::string>(), {}};
  for (std::size_t i = 1; i < request.size(); ++i) {
    auto argument = ArgumentFromJson(request[i]);
    if (!argument) {
      return std::nullopt;
    }
    parsed.m_arguments.push_back(std::move(*argument));
  }
  return parsed;
}

std::string BadRequestAnswer() {
  return Answer({{"error", "bad request"}});
}

std::string AnswerBridgeRequest(std::string_view requestLine, CHostContext& host,
                                IBridgeWindow& window) {
  auto request = ParseBridgeRequest(requestLine);
  if (!request) {
    return BadRequestAnswer();
  }
  auto id = LookUpBridgeMethod(request->m_method);
  if (!id) {
    return Answer({{"error", BridgeErrorName(BridgeError::UnknownName)}});
  }
  CInvocationResult result = InvokeBridgeMethod(*id, std::move(request->m_arguments), host, window);
  if (result.m_error) {
    return Answer({{"error", BridgeErrorName(*result.m_error)}});
  }
  if (std::holds_alternative<std::monostate>(result.m_value)) {
    return Answer(json::object());
  }
  if (auto* text = std::get_if<std::string>(&result.m_value)) {
    if (auto answer = AsciiResultAnswer(*text)) {
      return *answer;
    }
  }
  return Answer({{"result", ResultToJson(result.m_value)}});
}
