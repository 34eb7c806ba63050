#pragma once

#include <string>
#include <string_view>

// The code pages of the target systems: text inside both programs is windows-1251 (the "ANSI"
// code page), ZIP entry names are IBM 866 (the "OEM" code page), and Linux speaks UTF-8.
// These conversions never fail: a character that the target set lacks, or a byte sequence that
// is not valid in the source set, becomes one question mark, as the target platform's own
// conversions do. Input ends at its first zero byte, like the narrow strings it stands for.
namespace platform {

inline constexpr const char* kAnsiCharset = "WINDOWS-1251";
inline constexpr const char* kOemCharset = "IBM866";
inline constexpr const char* kUtf8Charset = "UTF-8";

std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
std::string AnsiToOem(std::string_view ansi);
std::string OemToAnsi(std::string_view oem);

}  // namespace platform
