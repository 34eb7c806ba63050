// The command-line rules under the system's own splitter: CommandLineToArgvW, which splits the
// Windows programs' own command lines, reads every line of the table as SplitCommandLine does,
// and a line joined for CreateProcessW (platform/windows/command_line_quoting.h) splits back into
// its arguments by either.
#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "common/command_line.h"
#include "platform/windows/command_line_quoting.h"
#include "platform/windows/utf16_text.h"
#include "tests/common/command_line_cases.h"

namespace {

using Arguments = std::vector<std::string>;

Arguments SystemSplit(const std::wstring& line) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
  Arguments arguments;
  for (int i = 0; split != nullptr && i < count; ++i) {
    arguments.push_back(platform::Utf16ToUtf8(split[i]));
  }
  LocalFree(split);
  return arguments;
}

TEST(CommandLineWindows, TheSystemSplitsTheTableAsSplitCommandLineDoes) {
  for (const auto& c : kCommandLineCases) {
    EXPECT_EQ(SystemSplit(platform::Utf8ToUtf16(c.m_line)), c.m_expected) << c.m_line;
  }
}

TEST(CommandLineWindows, AJoinedLineSplitsBackIntoItsArguments) {
  const Arguments kCases[] = {
      {"prog"},
      {"C:\\Program Files\\app.exe", "-x"},
      {"p", ""},
      {"p", "", ""},
      {"p", "a b", "\tc"},
      {"p", "a\"b", "\"", "\"\"", "\"\"\"", "\" x \""},
      {"p", "C:\\dir\\", "C:\\dir with blank\\", "\\\\server\\share\\"},
      {"p", "a\\\"b", "\\\\\"", "a\\\\b", "\\"},
      {"p", "\"a b\"", "x\"\"y z"},
      {"p", "\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\xB8\xD1\x80 \xF0\x9F\x98\x80"},
  };
  for (const auto& arguments : kCases) {
    std::vector<std::wstring> wide;
    for (const auto& argument : arguments) {
      wide.push_back(platform::Utf8ToUtf16(argument));
    }
    const std::wstring line = platform::JoinCommandLine(wide);
    SCOPED_TRACE(platform::Utf16ToUtf8(line));
    EXPECT_EQ(SystemSplit(line), arguments);
    EXPECT_EQ(SplitCommandLine(platform::Utf16ToUtf8(line)), arguments);
  }
}

}  // namespace
