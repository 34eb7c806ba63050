#include "platform/process_launch.h"

#include <windows.h>

#include <cerrno>

#include "platform/code_page.h"
#include "platform/windows/command_line_quoting.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/utf16_text.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

bool IsRegularFile(const std::wstring& path) {
  const DWORD attributes = sys::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The system's own rule for a program named on a command line: a name without an extension
// stands for the ".exe" of that name.
bool HasExtension(const std::wstring& path) {
  const std::size_t name = path.find_last_of(L"\\/:");
  const std::size_t dot = path.rfind(L'.');
  return dot != std::wstring::npos && (name == std::wstring::npos || dot > name);
}

// The program file that `path` names, as CreateProcessW takes it. The path keeps its own form: a
// prefixed one is not what a command line names, and the system starts no program from a path
// of MAX_PATH characters or more (documented for the module name of a command line; long-path
// support does not reach process creation). A longer one is refused before any call: Wine 8.0's
// CreateProcessW even overruns a buffer of its own with one (kestrane-bridge.exe crashed on a
// path of 5,000 characters), which a real Windows has to confirm it refuses cleanly.
CResult<std::wstring> ProgramFile(const std::string& path) {
  std::wstring wide = AnsiToUtf16(path);
  if (wide.size() >= MAX_PATH) {
    return CError::System(ENAMETOOLONG, "CreateProcessW", AnsiToUtf8(path.substr(0, 80)) + "...");
  }
  if (!IsRegularFile(wide) && !HasExtension(wide) && IsRegularFile(wide + L".exe")) {
    wide += L".exe";
  }
  return wide;
}

bool IsAbsoluteFolder(std::wstring_view folder) {
  const bool drive =
      folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
  return drive || folder.starts_with(L"\\\\");
}

}  // namespace

bool IsExecutableFile(const std::string& path) {
  // Windows has no execute permission apart from the file's access rights: whether it runs is
  // found out by starting it.
  const auto programFile = ProgramFile(path);
  return !path.empty() && programFile && IsRegularFile(*programFile);
}

std::vector<std::string> SearchPathFolders() {
  std::wstring path(GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
  std::vector<std::string> folders;
  std::wstring_view rest = path;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(L';');
    std::wstring_view folder = rest.substr(0, semicolon);
    // An entry may be quoted to hold a semicolon of its own name; quotes are not part of it.
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    if (IsAbsoluteFolder(folder)) {
      folders.push_back(Utf16ToAnsi(folder));
    }
    rest = semicolon == std::wstring_view::npos ? std::wstring_view() : rest.substr(semicolon + 1);
  }
  return folders;
}

CResult<void> StartDetachedProgram(const std::string& program,
                                   const std::vector<std::string>& arguments) {
  const auto checkedFile = ProgramFile(program);
  if (!checkedFile) {
    return checkedFile.error();
  }
  const std::wstring& programFile = *checkedFile;
  std::vector<std::wstring> wideArguments;
  for (const auto& argument : arguments) {
    wideArguments.push_back(AnsiToUtf16(argument));
  }
  std::wstring commandLine = JoinCommandLine(wideArguments);
  // The system keeps the command line in a counted string as it does a path.
  if (commandLine.size() > kLongestWidePath) {
    return CError::System(E2BIG, "CreateProcessW", Utf16ToUtf8(programFile));
  }

  // No handle of ours is inherited. A console program gets a console of its own (this process
  // may have none, and the headless host's is its answer channel); a process group of its own
  // keeps our Ctrl+C from reaching it.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(programFile.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                      &started)) {
    return LastError("CreateProcessW", Utf16ToUtf8(programFile));
  }
  // Nothing here watches the program: its handles go at once, not through sys::, whose table
  // is of the file calls.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

}  // namespace platform
