#pragma once

#include <string>
#include <string_view>

// The UTF-16 form of an OS path for the …W calls (the text conversions are utf16_text.h's).
namespace platform {

// The UTF-16 form of the OS path `osPath` (UTF-8) for a …W call. A long one is made absolute
// with the \\?\ prefix, which lifts the limit of MAX_PATH characters.
std::wstring WidePath(std::string_view osPath);

}  // namespace platform
