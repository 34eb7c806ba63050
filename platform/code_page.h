#pragma once

#include <string>
#include <string_view>

// The code pages of the target systems: text inside both programs is windows-1251 (the "ANSI"
// code page), ZIP entry names are IBM 866 (the "OEM" code page), and Linux speaks UTF-8.
// Input ends at its first zero byte, like the narrow strings it stands for.
namespace platform {

inline constexpr const char* kAnsiCharset = "WINDOWS-1251";
inline constexpr const char* kOemCharset = "IBM866";
inline constexpr const char* kUtf8Charset = "UTF-8";

// What a conversion does at a character that the target set lacks, or a byte sequence that is
// not valid in the source set.
enum class Unconvertible {
  // The conversion ends there: the result is what was converted before (ConvertCharset).
  StopThere,
  // It becomes one question mark and the conversion goes on, as the target platform's own
  // conversions do (the code-page conversions below).
  ReplaceWithQuestionMark,
};

// `text` (up to its first zero byte) from `fromSet` to `toSet`, each one of the three sets above
// (names case-blind). Any other set gives the empty text.
std::string ConvertText(std::string_view text, const char* fromSet, const char* toSet,
                        Unconvertible unconvertible);

// The code-page conversions of the file system and the ZIP kit: they never fail, replacing what
// they cannot convert.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
std::string AnsiToOem(std::string_view ansi);
std::string OemToAnsi(std::string_view oem);

}  // namespace platform
