#include "host/bridge/program_arguments.h"

#include <string_view>
#include <utility>

#include "platform/code_page.h"

namespace {

std::vector<std::string>& Recorded() {
  static std::vector<std::string> arguments;
  return arguments;
}

// Only the ASCII white space counts: a windows-1251 letter (128 and above) is never trimmed.
bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimAsciiSpace(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.back())) {
    text.remove_suffix(1);
  }
  while (!text.empty() && IsAsciiSpace(text.front())) {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

void RecordProgramArguments(std::vector<std::string> arguments) {
  Recorded() = std::move(arguments);
}

const std::vector<std::string>& RecordedProgramArguments() {
  return Recorded();
}

std::string FormatCommandLineText(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& argument : arguments) {
    // Converted first, so that a character that becomes "?" is kept like any other.
    text += TrimAsciiSpace(platform::Utf8ToAnsi(argument));
    text += '\n';
  }
  return text;
}
