#include "tests/downloader/downloader_process.h"

#include <signal.h>
#include <sys/wait.h>

#include "tests/support/child_process.h"

CDownloaderProcess::CDownloaderProcess(const std::vector<std::string>& arguments,
                                       const std::string& runtimeFolder) {
  std::vector<std::string> environment = EnvironmentWithout("XDG_RUNTIME_DIR");
  environment.push_back("XDG_RUNTIME_DIR=" + runtimeFolder);
  Start(arguments, std::move(environment), {});
}

CDownloaderProcess::CDownloaderProcess(const std::vector<std::string>& arguments,
                                       std::vector<std::string> environment,
                                       const std::string& errorFile) {
  Start(arguments, std::move(environment), errorFile);
}

void CDownloaderProcess::Start(const std::vector<std::string>& arguments,
                               std::vector<std::string> environment, const std::string& errorFile) {
  std::vector<std::string> argv = {ProgramPath("downloader")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  CSpawnOptions options;
  options.m_environment = std::move(environment);
  if (!errorFile.empty()) {
    options.m_error = CChildStream::WriteTo(errorFile);
  }
  m_pid = SpawnChild(argv, options);
}

CDownloaderProcess::~CDownloaderProcess() {
  if (Running()) {
    Kill();
  }
}

bool CDownloaderProcess::Running() {
  if (m_pid <= 0) {
    return false;
  }
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
    m_status = ExitStatusOf(status);
    m_pid = -1;
    return false;
  }
  return true;
}

int CDownloaderProcess::Wait(std::chrono::milliseconds timeout) {
  if (!WaitFor([this] { return !Running(); }, timeout)) {
    return -1000;
  }
  return m_status;
}

void CDownloaderProcess::Kill() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    WaitForExit(m_pid);
    m_status = -SIGKILL;
    m_pid = -1;
  }
}
