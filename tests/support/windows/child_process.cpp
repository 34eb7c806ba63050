#include "tests/support/child_process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/windows/command_line_quoting.h"
#include "platform/windows/utf16_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/child_handles.h"

namespace {

struct CChildren {
  // Held while inheritable handles exist, so that two starts at once cannot hand each other's
  // pipe ends to their children (a pipe would then never see its end).
  std::mutex m_starting;
  std::mutex m_lock;
  std::map<ProcessId, HANDLE> m_handles;
};

CChildren& Children() {
  static CChildren children;
  return children;
}

// An inheritable copy of `handle`, closed when the object goes.
class CInheritable {
 public:
  explicit CInheritable(HANDLE handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &m_handle, 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
    }
  }
  ~CInheritable() {
    if (m_handle != nullptr) {
      CloseHandle(m_handle);
    }
  }
  CInheritable(const CInheritable&) = delete;
  CInheritable& operator=(const CInheritable&) = delete;
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle = nullptr;
};

// A handle closed when the object goes.
class COwnedHandle {
 public:
  explicit COwnedHandle(HANDLE handle = nullptr) : m_handle(handle) {}
  ~COwnedHandle() {
    if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) {
      CloseHandle(m_handle);
    }
  }
  COwnedHandle(const COwnedHandle&) = delete;
  COwnedHandle& operator=(const COwnedHandle&) = delete;
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

HANDLE OpenStream(const CChildStream& stream, DWORD standard) {
  switch (stream.m_kind) {
    case CChildStream::Kind::Inherited:
      return nullptr;
    case CChildStream::Kind::Descriptor:
      return reinterpret_cast<HANDLE>(_get_osfhandle(stream.m_descriptor));
    case CChildStream::Kind::File:
      break;
  }
  const std::wstring path = platform::Utf8ToUtf16(stream.m_path);
  const bool reading = (stream.m_openFlags & (O_WRONLY | O_RDWR)) == 0;
  const bool appending = (stream.m_openFlags & O_APPEND) != 0;
  const DWORD access = reading ? GENERIC_READ : appending ? FILE_APPEND_DATA : GENERIC_WRITE;
  const DWORD disposition = reading ? OPEN_EXISTING : appending ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE file =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + stream.m_path + " for standard stream " +
                             std::to_string(standard));
  }
  return file;
}

std::wstring ProgramFile(const std::string& program) {
  const std::wstring name = platform::Utf8ToUtf16(program);
  if (name.find_first_of(L"\\/") != std::wstring::npos) {
    return name;
  }
  wchar_t found[MAX_PATH];
  const DWORD length = SearchPathW(nullptr, name.c_str(), L".exe", MAX_PATH, found, nullptr);
  return length > 0 && length < MAX_PATH ? std::wstring(found, length) : name;
}

std::wstring EnvironmentBlock(const std::vector<std::string>& variables) {
  std::wstring block;
  for (const auto& variable : variables) {
    block += platform::Utf8ToUtf16(variable);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

}  // namespace

ProcessId StartChildProcess(const std::vector<std::string>& argv, HANDLE input, HANDLE output,
                            HANDLE error, const std::wstring* environment,
                            const std::string& workingFolder) {
  std::vector<std::wstring> arguments;
  for (const auto& argument : argv) {
    arguments.push_back(platform::Utf8ToUtf16(argument));
  }
  const std::wstring program = ProgramFile(argv.at(0));
  std::wstring commandLine = platform::JoinCommandLine(arguments);
  const std::wstring folder = platform::Utf8ToUtf16(workingFolder);

  CChildren& children = Children();
  std::lock_guard starting(children.m_starting);
  CInheritable standard[] = {
      CInheritable(input != nullptr ? input : GetStdHandle(STD_INPUT_HANDLE)),
      CInheritable(output != nullptr ? output : GetStdHandle(STD_OUTPUT_HANDLE)),
      CInheritable(error != nullptr ? error : GetStdHandle(STD_ERROR_HANDLE))};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = standard[0].Get();
  startup.hStdOutput = standard[1].Get();
  startup.hStdError = standard[2].Get();
  PROCESS_INFORMATION started{};
  const BOOL created = CreateProcessW(
      program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
      environment != nullptr ? const_cast<wchar_t*>(environment->c_str()) : nullptr,
      folder.empty() ? nullptr : folder.c_str(), &startup, &started);
  if (!created) {
    throw std::runtime_error("cannot start " + argv[0] + " (Windows error " +
                             std::to_string(GetLastError()) + ")");
  }
  CloseHandle(started.hThread);
  const auto pid = static_cast<ProcessId>(started.dwProcessId);
  std::lock_guard lock(children.m_lock);
  children.m_handles[pid] = started.hProcess;
  return pid;
}

HANDLE ChildProcessHandle(ProcessId pid) {
  CChildren& children = Children();
  std::lock_guard lock(children.m_lock);
  auto found = children.m_handles.find(pid);
  return found == children.m_handles.end() ? nullptr : found->second;
}

CChildStream CChildStream::ReadFrom(std::string path) {
  return {Kind::File, std::move(path), O_RDONLY};
}

CChildStream CChildStream::WriteTo(std::string path) {
  return {Kind::File, std::move(path), O_WRONLY | O_CREAT | O_TRUNC};
}

CChildStream CChildStream::AppendTo(std::string path) {
  return {Kind::File, std::move(path), O_WRONLY | O_CREAT | O_APPEND};
}

CChildStream CChildStream::Descriptor(int descriptor) {
  return {Kind::Descriptor, {}, 0, descriptor};
}

ProcessId SpawnChild(const std::vector<std::string>& argv, const CSpawnOptions& options) {
  if (options.m_keepOpen >= 0) {
    throw std::runtime_error("a kept descriptor is Linux's alone");
  }
  // Files opened here are ours to close; a descriptor's handle stays its owner's.
  auto owned = [](const CChildStream& stream, HANDLE handle) {
    return COwnedHandle(stream.m_kind == CChildStream::Kind::File ? handle : nullptr);
  };
  HANDLE input = OpenStream(options.m_input, 0);
  COwnedHandle ownedInput = owned(options.m_input, input);
  HANDLE output = OpenStream(options.m_output, 1);
  COwnedHandle ownedOutput = owned(options.m_output, output);
  HANDLE error = OpenStream(options.m_error, 2);
  COwnedHandle ownedError = owned(options.m_error, error);
  std::wstring environment;
  if (options.m_environment) {
    environment = EnvironmentBlock(*options.m_environment);
  }
  return StartChildProcess(argv, input, output, error,
                           options.m_environment ? &environment : nullptr, options.m_workingFolder);
}

std::optional<int> WaitForExit(ProcessId pid) {
  HANDLE process = ChildProcessHandle(pid);
  if (process == nullptr) {
    return std::nullopt;
  }
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  {
    CChildren& children = Children();
    std::lock_guard lock(children.m_lock);
    children.m_handles.erase(pid);
  }
  CloseHandle(process);
  return static_cast<int>(code);
}

int ExitStatusOf(int waitStatus) {
  return waitStatus;
}

std::vector<std::string> EnvironmentWithout(std::string_view name) {
  std::vector<std::string> environment;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* variable = block; *variable != L'\0'; variable += wcslen(variable) + 1) {
    const std::string entry = platform::Utf16ToUtf8(variable);
    // Variable names are case-blind on Windows.
    const bool same = entry.size() > name.size() && entry[name.size()] == '=' &&
                      _strnicmp(entry.c_str(), std::string(name).c_str(), name.size()) == 0;
    if (!same) {
      environment.push_back(entry);
    }
  }
  FreeEnvironmentStringsW(block);
  return environment;
}

CChildResult RunChild(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& workingFolder) {
  CTempFolder pipes;
  auto inputPath = pipes.Write("stdin", input);
  auto outputPath = pipes.Path() / "stdout";
  CSpawnOptions options;
  options.m_workingFolder = workingFolder;
  options.m_input = CChildStream::ReadFrom(inputPath.string());
  options.m_output = CChildStream::WriteTo(outputPath.string());
  CChildResult result;
  result.m_exitStatus = WaitForExit(SpawnChild(argv, options)).value_or(-1);
  result.m_output = ReadFileBytes(outputPath);
  return result;
}

std::string ProgramPath(const std::string& name) {
  // Cross-built tests run under Wine, which shows the build machine's "/" as drive Z:.
  std::string folder = KESTRANE_PROGRAM_DIR;
  if (folder.starts_with('/')) {
    folder = "Z:" + folder;
  }
  const bool hasExtension = std::filesystem::path(name).has_extension();
  return std::filesystem::path(folder + "/" + name + (hasExtension ? "" : ".exe"))
      .make_preferred()
      .string();
}

std::vector<std::string> RunBridge(const std::vector<std::string>& requests,
                                   const std::string& appDir, const std::string& workingFolder) {
  std::string input;
  for (const auto& request : requests) {
    input += request + "\n";
  }
  auto result =
      RunChild({ProgramPath("kestrane-bridge"), "--app-dir", appDir}, input, workingFolder);
  std::vector<std::string> lines;
  std::istringstream output(result.m_output);
  for (std::string line; std::getline(output, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string FindProgramOnPath(const std::string& name) {
  const std::wstring found = ProgramFile(name);
  return found.find_first_of(L"\\/") != std::wstring::npos ? platform::Utf16ToUtf8(found)
                                                           : std::string();
}

void SetEnvironmentValue(const std::string& name, const std::string& value) {
  // The C run time's copy and the process's own (which the system's calls read) both change.
  _putenv_s(name.c_str(), value.c_str());
}
