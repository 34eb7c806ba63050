#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/host_context.h"
#include "host/bridge/bridge_call.h"
#include "host/bridge/bridge_types.h"
#include "host/bridge/bridge_window.h"

// The bridge's two operations, in their calling order.

// Name lookup: the dispatch id (1 to 27) of the first table entry whose name equals `name`
// without regard to letter case, or nullopt (the unknown-name error).
std::optional<int> LookUpBridgeMethod(std::string_view name);

// What an invocation gives script: the error it raises, or its value (undefined when the method
// has no result); and, for the failure trace, whether its service failed and why.
struct CInvocationResult {
  std::optional<BridgeError> m_error;
  ScriptValue m_value;
  CBridgeFailure m_failure;
};

// Invocation: checks the argument count, coerces every argument, runs the method on behalf of
// `window` and converts its result for script. The method does not run when the count or a
// coercion fails.
CInvocationResult InvokeBridgeMethod(int id, std::span<const ScriptValue> arguments,
                                     CHostContext& host, IBridgeWindow& window);
// The same, using the arguments up: each is released once coerced, so that a long string
// argument is never held in its script form and its converted form while the method runs.
CInvocationResult InvokeBridgeMethod(int id, std::vector<ScriptValue>&& arguments,
                                     CHostContext& host, IBridgeWindow& window);
