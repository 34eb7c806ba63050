// kestrane-bridge: the control center's bridge without a window. It reads one JSON request per
// line on standard input and answers each with one JSON line on standard output. The arguments
// after "--" are the command line that system_getCmdLine reports.

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "core/host_context.h"
#include "host/bridge/bridge_window.h"
#include "host/headless/json_protocol.h"
#include "host/program_arguments.h"
#include "platform/code_page.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  std::optional<std::string> appDir;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--app-dir") == 0 && i + 1 < argc) {
      appDir = platform::Utf8ToAnsi(argv[++i]);
    } else {
      std::cerr << "usage: kestrane-bridge [--app-dir DIR] [-- ARGUMENT...]\n";
      return 2;
    }
  }
  RecordProgramArguments(i < argc ? std::vector<std::string>(argv + i + 1, argv + argc)
                                  : std::vector<std::string>{});
  CHostContext host(nullptr, appDir ? *appDir : FolderOfProgramFile(platform::ProgramFilePath()));
  // The context goes to the bridge by reference; g_hostContext is the windows' to publish.
  CNoWindow window;

  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << AnswerBridgeRequest(line, host, window) << '\n' << std::flush;
  }
  return 0;
}
