#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_context.h"
#include "host/bridge/bridge_types.h"
#include "host/bridge/bridge_window.h"

// The headless host's protocol: one JSON array per request line, ["method", arg, ...] with
// strings, numbers, booleans and null as arguments; one JSON object per answer line:
// {"result": value}, {} for a method without result, {"error": "<automation error>"}, or
// {"error": "bad request"} for a line that is not such an array.
struct CBridgeRequest {
  std::string m_method;  // as script would name it (UTF-8)
  std::vector<ScriptValue> m_arguments;
};

// Reads one request line; nullopt when it is not such an array.
std::optional<CBridgeRequest> ParseBridgeRequest(std::string_view requestLine);

std::string AnswerBridgeRequest(std::string_view requestLine, CHostContext& host,
                                IBridgeWindow& window);

// The answer to a line that is not a request.
std::string BadRequestAnswer();
