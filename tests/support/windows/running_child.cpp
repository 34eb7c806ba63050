#include "tests/support/running_child.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "platform/windows/utf16_text.h"
#include "tests/support/windows/child_handles.h"

namespace {

// The options' variables in place of this process's own of the same name.
std::wstring EnvironmentWith(const std::vector<std::string>& own) {
  std::wstring block;
  for (const auto& variable : own) {
    block += platform::Utf8ToUtf16(variable) + L'\0';
  }
  wchar_t* inherited = GetEnvironmentStringsW();
  for (const wchar_t* variable = inherited; *variable != L'\0'; variable += wcslen(variable) + 1) {
    const std::string entry = platform::Utf16ToUtf8(variable);
    const std::string_view name = std::string_view(entry).substr(0, entry.find('=', 1) + 1);
    const bool given = std::any_of(own.begin(), own.end(), [&](const std::string& mine) {
      return mine.size() >= name.size() && _strnicmp(mine.c_str(), entry.c_str(), name.size()) == 0;
    });
    if (!given) {
      block += std::wstring(variable) + L'\0';
    }
  }
  FreeEnvironmentStringsW(inherited);
  return block + L'\0';
}

}  // namespace

CRunningChild::CRunningChild(const std::vector<std::string>& argv, const std::string& workingFolder,
                             CChildOptions options) {
  if (options.m_fileSizeLimit || options.m_unprivileged) {
    throw std::runtime_error("a file size limit and another user are Linux's alone");
  }
  HANDLE toChildRead = nullptr, toChildWrite = nullptr;
  HANDLE fromChildRead = nullptr, fromChildWrite = nullptr;
  if (!CreatePipe(&toChildRead, &toChildWrite, nullptr, 0) ||
      !CreatePipe(&fromChildRead, &fromChildWrite, nullptr, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  const std::wstring environment = EnvironmentWith(options.m_environment);
  try {
    m_pid =
        StartChildProcess(argv, toChildRead, fromChildWrite, nullptr,
                          options.m_environment.empty() ? nullptr : &environment, workingFolder);
  } catch (...) {
    for (HANDLE end : {toChildRead, toChildWrite, fromChildRead, fromChildWrite}) {
      CloseHandle(end);
    }
    throw;
  }
  // The child's ends are its own now: ours must go, or the pipes would never report an end.
  CloseHandle(toChildRead);
  CloseHandle(fromChildWrite);
  m_input = _open_osfhandle(reinterpret_cast<intptr_t>(toChildWrite), _O_BINARY);
  m_output = _fdopen(
      _open_osfhandle(reinterpret_cast<intptr_t>(fromChildRead), _O_BINARY | _O_RDONLY), "rb");
}

CRunningChild::~CRunningChild() {
  if (!m_status) {
    Kill();
  }
  CloseInput();
  if (m_output) {
    fclose(m_output);
  }
}

bool CRunningChild::SendLine(const std::string& line) {
  std::string data = line + "\n";
  std::size_t sent = 0;
  while (sent < data.size()) {
    const int count =
        _write(m_input, data.data() + sent, static_cast<unsigned>(data.size() - sent));
    if (count <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

std::thread CRunningChild::SendLinesInBackground(std::vector<std::string> lines) {
  return std::thread([this, lines = std::move(lines)] {
    for (const auto& line : lines) {
      if (!SendLine(line)) {
        break;
      }
    }
  });
}

std::optional<std::string> CRunningChild::ReadLine() {
  std::string line;
  for (int c; (c = fgetc(m_output)) != EOF;) {
    if (c == '\n') {
      return line;
    }
    line += static_cast<char>(c);
  }
  return line.empty() ? std::nullopt : std::optional<std::string>(line);
}

void CRunningChild::CloseInput() {
  if (m_input >= 0) {
    _close(m_input);
    m_input = -1;
  }
}

void CRunningChild::Kill() {
  if (!m_status) {
    // The exit status a killed process reports on Windows.
    TerminateProcess(ChildProcessHandle(m_pid), 1);
    Wait();
  }
}

int CRunningChild::Wait() {
  if (!m_status) {
    m_status = WaitForExit(m_pid).value_or(-1);
  }
  return *m_status;
}

bool CRunningChild::Running() {
  if (m_status) {
    return false;
  }
  if (WaitForSingleObject(ChildProcessHandle(m_pid), 0) == WAIT_TIMEOUT) {
    return true;
  }
  Wait();
  return false;
}

std::optional<int> CRunningChild::WaitFor(std::chrono::milliseconds timeout) {
  if (!::WaitFor([this] { return !Running(); }, timeout)) {
    return std::nullopt;
  }
  return *m_status;
}
