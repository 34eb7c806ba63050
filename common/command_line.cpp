#include "common/command_line.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The program path: quotes only group, so "C:\Program Files\" keeps its final backslash.
std::string ProgramArgument(std::string_view line, std::size_t& at) {
  std::string argument;
  bool quoted = false;
  for (; at < line.size() && (quoted || !IsBlank(line[at])); ++at) {
    if (line[at] == '"') {
      quoted = !quoted;
    } else {
      argument += line[at];
    }
  }
  return argument;
}

std::string LaterArgument(std::string_view line, std::size_t& at) {
  std::string argument;
  bool quoted = false;
  while (at < line.size() && (quoted || !IsBlank(line[at]))) {
    char c = line[at];
    if (c == '\\') {
      std::size_t count = 0;
      while (at < line.size() && line[at] == '\\') {
        ++count;
        ++at;
      }
      if (at < line.size() && line[at] == '"') {
        argument.append(count / 2, '\\');
        if (count % 2 == 1) {
          argument += '"';
          ++at;
        }
      } else {
        argument.append(count, '\\');
      }
    } else if (c == '"') {
      if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
        argument += '"';
        at += 2;
      } else {
        quoted = !quoted;
        ++at;
      }
    } else {
      argument += c;
      ++at;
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
