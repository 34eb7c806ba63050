#include "platform/windows/command_line_quoting.h"

namespace platform {

namespace {

void AppendQuoted(std::wstring& line, std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled, and the quote escaped.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows: backslashes before it are doubled too.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      const bool blank =
          arguments[0].empty() || arguments[0].find_first_of(L" \t") != std::wstring::npos;
      line += blank ? L"\"" + arguments[0] + L"\"" : arguments[0];
    } else {
      line += L' ';
      AppendQuoted(line, arguments[i]);
    }
  }
  return line;
}

}  // namespace platform
