#include "host/bridge/dispatch.h"

#include <new>

#include "host/bridge/bridge_table.h"
#include "host/bridge/coercion.h"
#include "platform/ascii_text.h"
#include "platform/code_page.h"

std::optional<int> LookUpBridgeMethod(std::string_view name) {
  // The table's names are ASCII, so case rules beyond ASCII (the en-US rules of the target
  // platform) can never make a difference to a match.
  std::string ansiName = platform::Utf8ToAnsi(name);
  const auto& table = BridgeMethodTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (platform::EqualsIgnoringAsciiCase(ansiName, table[i].m_name)) {
      return static_cast<int>(i + 1);
    }
  }
  return std::nullopt;
}

CInvocationResult InvokeBridgeMethod(int id, std::span<const ScriptValue> arguments,
                                     CHostContext& host, IBridgeWindow& window) {
  try {
    return InvokeBridgeMethod(id, std::vector<ScriptValue>(arguments.begin(), arguments.end()),
                              host, window);
  } catch (const std::bad_alloc&) {
    return {BridgeError::OutOfMemory, {}, {}};
  }
}

CInvocationResult InvokeBridgeMethod(int id, std::vector<ScriptValue>&& arguments,
                                     CHostContext& host, IBridgeWindow& window) {
  const auto& table = BridgeMethodTable();
  if (id < 1 || id > static_cast<int>(table.size())) {
    return {BridgeError::UnknownName, {}, {}};
  }
  const CBridgeMethod& method = table[id - 1];
  if (arguments.size() > method.m_parameters.size()) {
    return {BridgeError::BadParamCount, {}, {}};
  }
  if (arguments.size() < method.m_parameters.size()) {
    return {BridgeError::ParamNotOptional, {}, {}};
  }
  try {
    CBridgeFailure failure;
    // Held here, not by the caller, so that what the coercion releases is gone.
    std::vector<ScriptValue> usedUp = std::move(arguments);
    CBridgeOutcome outcome = method.m_invoke(CBridgeContext{host, window, failure}, usedUp);
    if (outcome.Error()) {
      return {outcome.Error(), {}, {}};
    }
    return {std::nullopt, ResultToScript(outcome), std::move(failure)};
  } catch (const std::bad_alloc&) {
    return {BridgeError::OutOfMemory, {}, {}};
  }
}
