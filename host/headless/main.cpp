// kestrane-bridge: the control center's bridge without a window. It reads one JSON request per
// line on standard input and answers each with one JSON line on standard output. The arguments
// after "--" are the command line that system_getCmdLine reports.

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "common/memory_bound.h"
#include "core/host_context.h"
#include "host/bridge/bridge_window.h"
#include "host/bridge/program_arguments.h"
#include "host/headless/json_protocol.h"
#include "platform/bounded_append.h"
#include "platform/code_page.h"
#include "platform/file_system.h"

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
