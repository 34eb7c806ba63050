#include "files/program_launch.h"

#include <cerrno>

#include "common/command_line.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/process_launch.h"

std::optional<std::string> LocateProgram(const CHostContext& host, const std::string& name) {
  if (name.empty()) {
    return std::nullopt;
  }
  if (name.find_first_of("/\\") != std::string::npos) {
    return name;
  }
  // An empty program folder would turn the first candidate into a name in the current folder.
  if (!host.m_appDir.empty() && platform::IsExecutableFile(host.m_appDir + name)) {
    return host.m_appDir + name;
  }
  for (const auto& folder : platform::SearchPathFolders()) {
    std::string candidate = platform::WithTrailingSeparator(folder) + name;
    if (platform::IsExecutableFile(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

platform::CResult<void> FsExec(const CHostContext& host, const std::string& commandLine) {
  auto arguments = SplitCommandLine(commandLine);
  if (arguments.empty()) {
    return platform::CError::System(ENOENT, "find the program");
  }
  auto program = LocateProgram(host, arguments.front());
  if (!program) {
    return platform::CError::System(ENOENT, "find the program",
                                    platform::AnsiToUtf8(arguments.front()));
  }
  return platform::StartDetachedProgram(*program, arguments);
}
