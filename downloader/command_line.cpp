#include "downloader/command_line.h"

#include <string_view>

#include "common/program_folder.h"
#include "downloader/task_file.h"
#include "platform/code_page.h"
#include "platform/file_system.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

}  // namespace

void ReadCommandLine(const std::vector<std::string>& arguments, DownloadRun& run) {
  if (arguments.size() <= 1) {
    // Taken from the path as written, so that a start through a bare name found on PATH looks
    // in orders/ under the current folder.
    std::string program = arguments.empty() ? std::string() : platform::Utf8ToAnsi(arguments[0]);
    run.m_taskFolder = platform::WithTrailingSeparator(FolderOfProgramFile(program) + "orders");
    return;
  }
  constexpr std::string_view kStartFrom = "start_from=";
  constexpr std::string_view kUpdatesDir = "updates_dir=";
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string argument = Trimmed(platform::Utf8ToAnsi(arguments[i]));
    if (argument.starts_with(kStartFrom)) {
      run.m_startFrom = argument.substr(kStartFrom.size());
    } else if (argument.starts_with(kUpdatesDir)) {
      run.m_taskFolder = platform::WithTrailingSeparator(argument.substr(kUpdatesDir.size()));
    }
  }
}
