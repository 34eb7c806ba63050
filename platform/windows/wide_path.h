#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

// The UTF-16 form of an OS path for the …W calls (the text conversions are utf16_text.h's).
namespace platform {

// The most UTF-16 units of a path that the system takes, its prefix included: its counted strings
// hold a 16-bit length in bytes.
constexpr std::size_t kLongestWidePath = 32767;

// The UTF-16 form of the OS path `osPath` (UTF-8) for the …W call `operation`. A long one is made
// absolute with the \\?\ prefix, which lifts the limit of MAX_PATH characters. One longer than
// the system takes fails here (ENAMETOOLONG), before any system call sees it: its length would
// wrap and name another file (104,857,600 bytes wrap to 0, the current folder). Every path
// reaches the system through here.
CResult<std::wstring> WidePath(std::string_view osPath, const char* operation);

}  // namespace platform
