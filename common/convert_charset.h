#pragma once

#include <string>
#include <string_view>

// The character sets that the programs convert between.
inline constexpr const char* kCharsetUtf8 = "UTF-8";
inline constexpr const char* kCharsetWindows1251 = "windows-1251";

// Converts `text` (up to its first zero byte) from `fromSet` to `toSet` strictly: the conversion
// stops silently at the first sequence that is not valid in `fromSet`, or whose character has no
// form in `toSet`; what was converted before that point is the result. A set other than UTF-8,
// windows-1251 and IBM 866 gives the empty text. (platform::ConvertText with
// Unconvertible::StopThere; the code-page conversions of platform/code_page.h replace instead.)
std::string ConvertCharset(const char* fromSet, std::string_view text, const char* toSet);
