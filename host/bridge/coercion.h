#pragma once

#include <optional>

#include "host/bridge/bridge_types.h"

// Coerces one script argument to its declared parameter type the way the target platform's
// automation layer does (variant conversion with default flags). Nullopt means the value cannot
// be coerced: the call then fails with a type mismatch and the method does not run.
std::optional<BridgeArgument> CoerceArgument(const ScriptValue& value, BridgeType type);

// A method's result as script receives it: a string converted from windows-1251, an integer as
// a number, no value as undefined.
ScriptValue ResultToScript(const CBridgeOutcome& outcome);
