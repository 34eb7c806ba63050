// kestrane-bridge: the control center's bridge without a window. It reads one JSON request per
// line on standard input and answers each with one JSON line on standard output.

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "host/bridge/bridge_window.h"
#include "host/headless/json_protocol.h"
#include "core/host_context.h"
#include "platform/code_page.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  std::optional<std::string> appDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--app-dir") == 0 && i + 1 < argc) {
      appDir = platform::Utf8ToAnsi(argv[++i]);
    } else {
      std::cerr << "usage: kestrane-bridge [--app-dir DIR]\n";
      return 2;
    }
  }
  CHostContext host(nullptr, appDir ? *appDir : FolderOfProgramFile(platform::ProgramFilePath()));
  g_hostContext = &host;
  CNoWindow window;

  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << AnswerBridgeRequest(line, host, window) << '\n' << std::flush;
  }
  g_hostContext = nullptr;
  return 0;
}
