#pragma once

#include <string>
#include <string_view>

#include "host/bridge/bridge_window.h"
#include "host/host_context.h"

// The headless host's protocol: one JSON array per request line, ["method", arg, ...] with
// strings, numbers, booleans and null as arguments; one JSON object per answer line:
// {"result": value}, {} for a method without result, {"error": "<automation error>"}, or
// {"error": "bad request"} for a line that is not such an array.
std::string AnswerBridgeRequest(std::string_view requestLine, CHostContext& host,
                                IBridgeWindow& window);
