// The command-line splitter: arbitrary lines, and arguments quoted by the platform's rules come
// back as they were.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The standard way to quote one argument for a command line that the splitter reads back.
std::string Quote(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  SplitCommandLine(text);

  // The input read as NUL-separated arguments after a fixed program name.
  std::vector<std::string> arguments = {"prog"};
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    arguments.push_back(text.substr(start, end - start));
  }
  arguments.push_back(text.substr(start));
  std::string line;
  for (const auto& argument : arguments) {
    line += (line.empty() ? "" : " ") + Quote(argument);
  }
  FUZZ_CHECK(SplitCommandLine(line) == arguments);
  return 0;
}
