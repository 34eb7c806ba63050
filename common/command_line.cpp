#include "common/command_line.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The program: quoted, it runs to the next double quote whatever follows; unquoted, to the first
// blank, quotes and all. Backslashes are plain characters in it either way.
std::string ProgramArgument(std::string_view line, std::size_t& at) {
  if (line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    const std::size_t end = close == std::string_view::npos ? line.size() : close;
    std::string program(line.substr(at + 1, end - at - 1));
    at = close == std::string_view::npos ? end : close + 1;
    return program;
  }
  const std::size_t start = at;
  while (at < line.size() && !IsBlank(line[at])) {
    ++at;
  }
  return std::string(line.substr(start, at - start));
}

// A later argument. `quotes` counts the double quotes that act on the quoting since it was last
// off: 0 outside quotes, 1 inside; a run of them reaching 3 gives one literal quote and turns it
// off, and a run ending at 2 turns it off as well.
std::string LaterArgument(std::string_view line, std::size_t& at) {
  std::string argument;
  int quotes = 0;
  while (at < line.size() && (quotes != 0 || !IsBlank(line[at]))) {
    if (line[at] != '"') {
      if (line[at] != '\\') {
        argument += line[at++];
        continue;
      }
      std::size_t backslashes = 0;
      for (; at < line.size() && line[at] == '\\'; ++at) {
        ++backslashes;
      }
      // Backslashes count only before a double quote: 2n give n and the quote acts on the
      // quoting, 2n+1 give n and a literal quote.
      const bool beforeQuote = at < line.size() && line[at] == '"';
      argument.append(beforeQuote ? backslashes / 2 : backslashes, '\\');
      if (!beforeQuote || backslashes % 2 == 0) {
        continue;
      }
      argument += '"';
      ++at;
    } else {
      ++quotes;
      ++at;
    }
    for (; at < line.size() && line[at] == '"'; ++at) {
      if (++quotes == 3) {
        argument += '"';
        quotes = 0;
      }
    }
    if (quotes == 2) {
      quotes = 0;
    }
  }
  return argument;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  while (at < commandLine.size()) {
    while (at < commandLine.size() && IsBlank(commandLine[at])) {
      ++at;
    }
    if (at == commandLine.size()) {
      break;
    }
    arguments.push_back(arguments.empty() ? ProgramArgument(commandLine, at)
                                          : LaterArgument(commandLine, at));
  }
  return arguments;
}
