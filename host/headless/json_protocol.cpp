#include "host/headless/json_protocol.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "host/bridge/dispatch.h"

namespace {

using nlohmann::json;

std::string Answer(const json& answer) {
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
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
  json request = json::parse(requestLine, nullptr, /*allow_exceptions=*/false);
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
  CInvocationResult result = InvokeBridgeMethod(*id, request->m_arguments, host, window);
  if (result.m_error) {
    return Answer({{"error", BridgeErrorName(*result.m_error)}});
  }
  if (std::holds_alternative<std::monostate>(result.m_value)) {
    return Answer(json::object());
  }
  return Answer({{"result", ResultToJson(result.m_value)}});
}
