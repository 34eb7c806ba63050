#include "platform/process_launch.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/system_calls.h"

extern char** environ;

namespace platform {

namespace {

// Runs in the grandchild between fork and exec, where only async-signal-safe calls are allowed:
// gives the program the signal state of a fresh process, the null device as standard input,
// output and error, and no descriptor of ours.
[[noreturn]] void ExecProgram(const char* program, char* const* argv, int nullDevice,
                              int errorPipe) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    sigaction(signal, &defaultAction, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int standard = 0; standard <= 2; ++standard) {
    dup2(nullDevice, standard);
  }
  // Close-on-exec rather than close: the error pipe must stay open until the exec itself.
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  execve(program, argv, environ);
  // The forked child makes only async-signal-safe calls, so not through sys::, whose fault plan
  // takes a lock another thread may have held at the fork.
  int error = errno;
  (void)!write(errorPipe, &error, sizeof error);
  _exit(127);
}

}  // namespace

bool IsExecutableFile(const std::string& path) {
  std::string osPath = ToOsPath(path);
  struct stat status {};
  return !osPath.empty() && sys::stat(osPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         sys::access(osPath.c_str(), X_OK) == 0;
}

std::vector<std::string> SearchPathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') {
      folders.push_back(Utf8ToAnsi(folder));
    }
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return folders;
}

CResult<void> StartDetachedProgram(const std::string& program,
                                   const std::vector<std::string>& arguments) {
  // Everything the children need is made before fork: between fork and exec nothing may allocate.
  std::string osProgram = ToOsPath(program);
  std::vector<std::string> osArguments;
  for (const auto& argument : arguments) {
    osArguments.push_back(AnsiToUtf8(argument));
  }
  std::vector<char*> argv;
  for (auto& argument : osArguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  // Above 2, so that dup2() onto 0-2 always makes a copy without close-on-exec.
  auto nullDevice = CDescriptor::Open("/dev/null", O_RDWR);
  if (nullDevice && nullDevice->Get() <= 2) {
    nullDevice = CDescriptor(fcntl(nullDevice->Get(), F_DUPFD_CLOEXEC, 3));
  }
  int pipeEnds[2];
  if (!nullDevice) {
    return nullDevice.error();
  }
  if (!*nullDevice) {
    return CError::FromErrno("fcntl", "/dev/null");
  }
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    return CError::FromErrno("pipe2");
  }
  CDescriptor errorRead(pipeEnds[0]);
  CDescriptor errorWrite(pipeEnds[1]);
  // Two forks: the intermediate child ends at once and is reaped here, so the program becomes
  // the child of the system's reaper; it is never our zombie and nothing of ours waits on it.
  pid_t intermediate = fork();
  if (intermediate == 0) {
    errorRead.Close();
    setsid();  // away from our session, so closing our terminal does not end it
    pid_t grandchild = fork();
    if (grandchild == 0) {
      ExecProgram(osProgram.c_str(), argv.data(), nullDevice->Get(), errorWrite.Get());
    }
    if (grandchild < 0) {
      // Still the forked child: not through sys::, as in ExecProgram.
      int error = errno;
      (void)!write(errorWrite.Get(), &error, sizeof error);
    }
    _exit(0);
  }
  if (intermediate < 0) {
    return CError::FromErrno("fork");
  }
  errorWrite.Close();
  nullDevice->Close();
  while (waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
  }
  // The write end closes when the exec succeeds (close-on-exec) or after an error is written. A
  // pipe of our own, no file: not through sys::, whose planned faults are the file services'.
  int error = 0;
  ssize_t count;
  do {
    count = read(errorRead.Get(), &error, sizeof error);
  } while (count < 0 && errno == EINTR);
  if (count == 0) {
    return {};
  }
  return CError::System(count == sizeof error ? error : EIO, "execve", osProgram);
}

}  // namespace platform
