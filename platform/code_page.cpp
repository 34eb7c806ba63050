#include "platform/code_page.h"

#include <algorithm>

#include "platform/narrow_string.h"
#include "platform/table_conversion.h"

namespace platform {

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string ConvertText(std::string_view text, const char* fromSet, const char* toSet,
                        Unconvertible unconvertible) {
  text = NarrowString(text);
  // ASCII is the same in the sets of the code-page conversions: it is handed back as it is,
  // which keeps listings of large folders cheap. A strict conversion may name any set, and an
  // unknown one must still give the empty text.
  if (unconvertible == Unconvertible::ReplaceWithQuestionMark && IsAscii(text)) {
    return std::string(text);
  }
  return ConvertByTable(text, fromSet, toSet, unconvertible).value_or(std::string());
}

std::string Utf8ToAnsi(std::string_view utf8) {
  return ConvertText(utf8, kUtf8Charset, kAnsiCharset, Unconvertible::ReplaceWithQuestionMark);
}

std::string AnsiToUtf8(std::string_view ansi) {
  return ConvertText(ansi, kAnsiCharset, kUtf8Charset, Unconvertible::ReplaceWithQuestionMark);
}

std::string AnsiToOem(std::string_view ansi) {
  return ConvertText(ansi, kAnsiCharset, kOemCharset, Unconvertible::ReplaceWithQuestionMark);
}

std::string OemToAnsi(std::string_view oem) {
  return ConvertText(oem, kOemCharset, kAnsiCharset, Unconvertible::ReplaceWithQuestionMark);
}

}  // namespace platform
