#include "tests/downloader/downloader_process.h"

#include <fcntl.h>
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
  Start(arguments, std::move(environment), {});
}

CDownloaderProcess::CDownloaderProcess(const std::vector<std::string>& arguments,
                                       std::vector<std::string> environment,
                                       const std::string& errorFile) {
  Start(arguments, std::move(environment), errorFile);
}

void CDownloaderProcess::Start(const std::vector<std::string>& arguments,
                               std::vector<std::string> environment, const std::string& errorFile) {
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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errorFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  const int started = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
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
