// kestrane-bridge: the control center's bridge without a window. It reads one JSON request per
// line on standard input and answers each with one JSON line on standard output. The arguments
// after "--" are the command line that system_getCmdLine reports; --version prints the version.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/memory_bound.h"
#include "common/program_folder.h"
#include "core/host_context.h"
#include "host/bridge/bridge_window.h"
#include "host/bridge/program_arguments.h"
#include "host/headless/json_protocol.h"
#include "platform/bounded_append.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/program_start.h"

namespace {

enum class LineRead { Line, TooLong, End };

// The next line of `in` without its line feed. A line longer than `limit` is read to its end
// but not kept: it cannot be a request the bridge would hold in memory.
LineRead ReadBoundedLine(std::istream& in, std::string& line, std::size_t limit) {
  line.clear();
  bool tooLong = false;
  bool readAny = false;
  char piece[64 * 1024];
  for (;;) {
    // Stops before a line feed; fails (and is cleared) when it extracts nothing.
    in.get(piece, sizeof piece, '\n');
    const auto count = static_cast<std::size_t>(in.gcount());
    readAny = readAny || count > 0;
    if (!tooLong && !platform::AppendWithinLimit(line, std::string_view(piece, count), limit)) {
      tooLong = true;
      std::string().swap(line);
    }
    if (in.eof()) {
      return !readAny ? LineRead::End : tooLong ? LineRead::TooLong : LineRead::Line;
    }
    in.clear();
    if (in.peek() == '\n') {
      in.ignore();
      return tooLong ? LineRead::TooLong : LineRead::Line;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Requests and answers are JSON lines in UTF-8, byte for byte on every system.
  platform::UseBinaryStandardStreams();
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::optional<std::string> appDir;
  std::size_t i = 0;
  for (; i < arguments.size() && arguments[i] != "--"; ++i) {
    if (arguments[i] == "--app-dir" && i + 1 < arguments.size()) {
      appDir = platform::Utf8ToAnsi(arguments[++i]);
    } else if (arguments[i] == "--version") {
      std::cout << "kestrane-bridge " KESTRANE_VERSION "\n";
      return 0;
    } else {
      std::cerr << "usage: kestrane-bridge [--version] [--app-dir DIR] [-- ARGUMENT...]\n";
      return 2;
    }
  }
  RecordProgramArguments(i < arguments.size()
                             ? std::vector<std::string>(arguments.begin() + i + 1, arguments.end())
                             : std::vector<std::string>{});
  if (!appDir) {
    // As kestrane does: the per-user folder stands in for a read-only (installed) one.
    const CProgramFolder programFolder =
        ChooseProgramFolder(FolderOfProgramFile(platform::ProgramFilePath()));
    if (!programFolder.m_warning.empty()) {
      std::cerr << "kestrane-bridge: " << platform::AnsiToUtf8(programFolder.m_warning) << '\n';
    }
    appDir = programFolder.m_folder;
  }
  CHostContext host(nullptr, *appDir);
  // The context goes to the bridge by reference, as the windows' does.
  CNoWindow window;

  std::ios::sync_with_stdio(false);
  std::string line;
  for (;;) {
    const LineRead read = ReadBoundedLine(std::cin, line, kMemoryBound);
    if (read == LineRead::End) {
      break;
    }
    std::cout << (read == LineRead::TooLong ? BadRequestAnswer()
                                            : AnswerBridgeRequest(line, host, window))
              << '\n'
              << std::flush;
  }
  return 0;
}
