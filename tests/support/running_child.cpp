#include "tests/support/running_child.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "tests/support/child_process.h"

extern char** environ;

CRunningChild::CRunningChild(const std::vector<std::string>& argv, const std::string& workingFolder,
                             CChildOptions options) {
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  std::vector<char*> args;
  for (const auto& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  // The options' variables take the place of this process's own of the same name: a child that
  // is a shell would otherwise take the later, inherited one.
  std::vector<std::string> environment = options.m_environment;
  auto given = [&](std::string_view variable) {
    const std::string_view name = variable.substr(0, variable.find('=') + 1);
    return std::any_of(options.m_environment.begin(), options.m_environment.end(),
                       [&](const std::string& own) { return own.starts_with(name); });
  };
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!given(*variable)) {
      environment.push_back(*variable);
    }
  }
  std::vector<char*> envp;
  for (auto& variable : environment) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  const bool dropRoot = options.m_unprivileged && geteuid() == 0;
  m_pid = fork();
  if (m_pid < 0) {
    throw std::runtime_error("fork");
  }
  if (m_pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) {
      _exit(126);
    }
    if (options.m_fileSizeLimit) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {*options.m_fileSizeLimit, *options.m_fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (dropRoot && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(125);
    }
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  m_input = toChild[1];
  m_output = fdopen(fromChild[0], "r");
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
    ssize_t count = write(m_input, data.data() + sent, data.size() - sent);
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
    close(m_input);
    m_input = -1;
  }
}

void CRunningChild::Kill() {
  if (!m_status) {
    kill(m_pid, SIGKILL);
    Wait();
  }
}

int CRunningChild::Wait() {
  if (!m_status) {
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0) {
    }
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  return *m_status;
}

bool CRunningChild::Running() {
  if (m_status) {
    return false;
  }
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) {
    return true;
  }
  m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return false;
}

std::optional<int> CRunningChild::WaitFor(std::chrono::milliseconds timeout) {
  if (!::WaitFor([this] { return !Running(); }, timeout)) {
    return std::nullopt;
  }
  return *m_status;
}
