#include "platform/process_launch.h"

#include <windows.h>

#include <cerrno>

#include "platform/windows/command_line_quoting.h"
#include "platform/windows/last_error.h"
#include "platform/windows/utf16_text.h"

namespace platform {

namespace {

bool IsRegularFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The system's own rule for a program named on a command line: a name without an extension
// stands for the ".exe" of that name.
bool HasExtension(const std::wstring& path) {
  const std::size_t name = path.find_last_of(L"\\/:");
  const std::size_t dot = path.rfind(L'.');
  return dot != std::wstring::npos && (name == std::wstring::npos || dot > name);
}

std::wstring ProgramFile(const std::string& path) {
  std::wstring wide = AnsiToUtf16(path);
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
  return !path.empty() && IsRegularFile(ProgramFile(path));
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
  const std::wstring programFile = ProgramFile(program);
  std::vector<std::wstring> wideArguments;
  for (const auto& argument : arguments) {
    wideArguments.push_back(AnsiToUtf16(argument));
  }
  std::wstring commandLine = JoinCommandLine(wideArguments);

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
  // Nothing here watches the program: its handles go at once.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

}  // namespace platform
