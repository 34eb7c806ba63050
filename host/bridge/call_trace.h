#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/bridge/bridge_types.h"
#include "host/bridge/dispatch.h"

// The page author's view of one bridge call, for the failure trace and the call trace:
//   fs_write("/nonexistent/a.txt", "text") → 0: <the cause as the service gave it>
// Strings are quoted as script writes them, each cut to kTracedStringLength characters; a call
// that raised an error reads "→ throws DISP_E_TYPEMISMATCH". Text is UTF-8.
inline constexpr std::size_t kTracedStringLength = 200;

std::string DescribeBridgeCall(std::string_view method, std::span<const ScriptValue> arguments,
                               const CInvocationResult& result);
