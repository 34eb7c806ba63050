#pragma once

#include <string>
#include <vector>

#include "host/bridge/bridge_types.h"
#include "host/bridge/bridge_window.h"
#include "core/host_context.h"

// One invocation as a method's wrapper sees it: the host context, the window whose page made the
// call, and the arguments coerced to the table's types, in table order.
struct CBridgeCall {
  CHostContext& m_host;
  IBridgeWindow& m_window;
  std::vector<BridgeArgument> m_arguments;

  const std::string& String(std::size_t index) const {
    return std::get<std::string>(m_arguments[index]);
  }
  std::int32_t Integer(std::size_t index) const {
    return std::get<std::int32_t>(m_arguments[index]);
  }
  bool Boolean(std::size_t index) const { return std::get<bool>(m_arguments[index]); }
};

using BridgeHandler = CBridgeOutcome (*)(const CBridgeCall& call);
