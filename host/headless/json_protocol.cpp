#include "host/headless/json_protocol.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "host/bridge/dispatch.h"

namespace {

using nlohmann::json;

std::string Answer(const json& answer) {
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// How many bytes each byte of an ASCII text takes in a JSON string as the library writes it: 1
// for a plain character, 2 for the short escapes, 6 for "\u00XX"; 0 for a byte past ASCII.
constexpr std::array<std::uint8_t, 256> kEscapedLength = [] {
  std::array<std::uint8_t, 256> lengths{};
  for (int byte = 0; byte < 0x80; ++byte) {
    lengths[byte] = byte < 0x20 ? 6 : 1;
  }
  for (char escaped : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) {
    lengths[static_cast<unsigned char>(escaped)] = 2;
  }
  return lengths;
}();

// {"result":"text"} as Answer writes it, for a text of ASCII characters only (nullopt for any
// other). The library checks every byte of a string as UTF-8 on its way out, which for a listing
// of 100,000 names took as long as reading the folder; an ASCII text needs no such check. The
// answer's size is counted first, so that it is written once into a block of that size.
std::optional<std::string> AsciiResultAnswer(const std::string& text) {
  static constexpr std::string_view kHead = R"({"result":")";
  static constexpr std::string_view kTail = R"("})";
  std::size_t size = kHead.size() + kTail.size();
  bool ascii = true;
  for (char c : text) {
    const std::uint8_t length = kEscapedLength[static_cast<unsigned char>(c)];
    ascii &= length != 0;
    size += length;
  }
  if (!ascii) {
    return std::nullopt;
  }
  std::string answer(size, '\0');
  char* out = std::copy(kHead.begin(), kHead.end(), answer.data());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (kEscapedLength[byte] == 1) {
      *out++ = c;
      continue;
    }
    *out++ = '\\';
    switch (byte) {
      case '"':
      case '\\':
        *out++ = c;
        break;
      case '\b':
        *out++ = 'b';
        break;
      case '\f':
        *out++ = 'f';
        break;
      case '\n':
        *out++ = 'n';
        break;
      case '\r':
        *out++ = 'r';
        break;
      case '\t':
        *out++ = 't';
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out = std::copy_n("u00", 3, out);
        *out++ = kHex[byte >> 4];
        *out++ = kHex[byte & 0x0F];
      }
    }
  }
  std::copy(kTail.begin(), kTail.end(), out);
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
      return std::move(*answer);
    }
  }
  return Answer({{"result", ResultToJson(result.m_value)}});
}
