#include "tests/support/private_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

// Standard error goes to `logPath` so that a failure can say why.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& logPath, int keepOpen = -1) {
  CSpawnOptions options;
  options.m_environment = EnvironmentWithout("DISPLAY");
  if (!display.empty()) {
    options.m_environment->push_back("DISPLAY=" + display);
  }
  options.m_input = CChildStream::ReadFrom("/dev/null");
  options.m_output = CChildStream::WriteTo("/dev/null");
  options.m_error = CChildStream::AppendTo(logPath);
  options.m_keepOpen = keepOpen;
  return SpawnChild(argv, options);
}

void Stop(pid_t& pid) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    WaitForExit(pid);
    pid = -1;
  }
}

bool HasExited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

CPrivateDisplay::CPrivateDisplay(WindowManager windowManager, const std::string& screen) {
  // A window manager that has not announced itself within a few seconds is stuck or gone (seen
  // rarely on a loaded machine); a fresh server and a fresh start have always worked then.
  constexpr int kAttempts = 3;
  std::string failure;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    failure = TryStart(windowManager, screen);
    if (failure.empty()) {
      return;
    }
    Stop(m_windowManager);
    Stop(m_server);
  }
  throw std::runtime_error(failure);
}

std::string CPrivateDisplay::TryStart(WindowManager windowManager, const std::string& screen) {
  CTempFolder logs;
  const std::string serverLog = logs.Path() / "Xvfb.log";
  const std::string windowManagerLog = logs.Path() / "openbox.log";
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  // Xvfb picks a free display number itself and writes it to the descriptor given.
  m_server = Spawn({FindProgramOnPath("Xvfb"), "-displayfd", std::to_string(pipe[1]), "-screen",
                    "0", screen, "-nolisten", "tcp"},
                   {}, serverLog, pipe[1]);
  close(pipe[1]);
  std::string number;
  char c;
  while (read(pipe[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(pipe[0]);
  if (number.empty()) {
    return "Xvfb did not start: " + ReadFileBytes(serverLog);
  }
  m_name = ":" + number;
  if (windowManager == WindowManager::None) {
    return {};
  }
  m_windowManager = Spawn({FindProgramOnPath("openbox"), "--sm-disable"}, m_name, windowManagerLog);
  // Openbox manages the screen once it has announced itself on the root window.
  bool exited = false;
  bool managing = WaitFor(
      [&] {
        exited = HasExited(m_windowManager);
        return exited || Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                             std::string::npos;
      },
      std::chrono::seconds(10));
  if (exited) {
    m_windowManager = -1;
    return "openbox exited at start: " + ReadFileBytes(windowManagerLog);
  }
  if (!managing) {
    return "openbox did not start: " + ReadFileBytes(windowManagerLog);
  }
  return {};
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
