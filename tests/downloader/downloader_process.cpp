#include "tests/downloader/downloader_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"

extern char** environ;

CDownloaderProcess::CDownloaderProcess(const std::vector<std::string>& arguments,
                                       const std::string& runtimeFolder) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0) {
      environment.emplace_back(*entry);
    }
  }
  environment.push_back("XDG_RUNTIME_DIR=" + runtimeFolder);
  std::vector<char*> envp;
  for (auto& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::vector<std::string> argv = {ProgramPath("downloader")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (auto& arg : argv) {
    args.push_back(arg.data());
  }
  args.push_back(nullptr);
  if (posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start the downloader");
  }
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
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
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
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_status = -SIGKILL;
    m_pid = -1;
  }
}
