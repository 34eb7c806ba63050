#include "platform/program_start.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

#include "platform/windows/utf16_text.h"

namespace platform {

std::vector<std::string> ProgramCommandLine(int /*argc*/, char** /*argv*/) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; split != nullptr && i < count; ++i) {
    arguments.push_back(Utf16ToUtf8(split[i]));
  }
  LocalFree(split);
  return arguments;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments = ProgramCommandLine(argc, argv);
  if (!arguments.empty()) {
    arguments.erase(arguments.begin());
  }
  return arguments;
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace platform
