#pragma once

#include <array>
#include <span>
#include <string_view>

#include "host/bridge/bridge_call.h"

// One row of the method table; a method's dispatch id is its position, counted from 1. The
// types and the invoker come from the wrapper's signature (CBridgeAdapter).
struct CBridgeMethod {
  std::string_view m_name;
  std::span<const BridgeType> m_parameters;
  BridgeType m_result;
  BridgeInvoker m_invoke;
};

inline constexpr int kBridgeMethodCount = 27;

// The fixed table shared by every window: the same 27 methods, names and ids for all.
const std::array<CBridgeMethod, kBridgeMethodCount>& BridgeMethodTable();
