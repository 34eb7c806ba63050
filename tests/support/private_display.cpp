#include "tests/support/private_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/child_process.h"

namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, int keepOpen) {
  std::vector<char*> args;
  for (const auto& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (keepOpen >= 0) {
      fcntl(keepOpen, F_SETFD, 0);
    }
    if (!display.empty()) {
      setenv("DISPLAY", display.c_str(), 1);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t& pid) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
  }
}

}  // namespace

CPrivateDisplay::CPrivateDisplay(WindowManager windowManager, const std::string& screen) {
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  // Xvfb picks a free display number itself and writes it to the descriptor given.
  m_server = Spawn({FindProgramOnPath("Xvfb"), "-displayfd", std::to_string(pipe[1]), "-screen",
                    "0", screen, "-nolisten", "tcp"},
                   {}, pipe[1]);
  close(pipe[1]);
  std::string number;
  char c;
  while (read(pipe[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(pipe[0]);
  if (number.empty()) {
    Stop(m_server);
    throw std::runtime_error("Xvfb did not start");
  }
  m_name = ":" + number;
  if (windowManager == WindowManager::Openbox) {
    m_windowManager = Spawn({FindProgramOnPath("openbox"), "--sm-disable"}, m_name, -1);
    // Openbox manages the screen once it has announced itself on the root window.
    bool managing = WaitFor([this] {
      return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
             std::string::npos;
    });
    if (!managing) {
      throw std::runtime_error("openbox did not start");
    }
  }
}

CPrivateDisplay::~CPrivateDisplay() {
  Stop(m_windowManager);
  Stop(m_server);
}

std::string CPrivateDisplay::Run(const std::vector<std::string>& argv) const {
  std::vector<std::string> command = {"/usr/bin/env", Environment()};
  command.insert(command.end(), argv.begin(), argv.end());
  return RunChild(command, "").m_output;
}
