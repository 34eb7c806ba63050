#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

// How a child process is started. The limit and the user are Linux's alone.
struct CChildOptions {
  // RLIMIT_FSIZE, with SIGXFSZ ignored: a write past it fails as on a full disk.
  std::optional<std::uint64_t> m_fileSizeLimit{};
  // When the test runs as root, the child runs as the unprivileged user "nobody" (uid and gid
  // 65534), so that permissions apply to it: root ignores a folder's missing write bit.
  bool m_unprivileged = false;
  // Added to the child's environment, "NAME=value" each.
  std::vector<std::string> m_environment{};
};

// A child process that the test talks to line by line and may kill at any moment. Killed (and
// reaped) when the object goes, if it still runs.
class CRunningChild {
 public:
  CRunningChild(const std::vector<std::string>& argv, const std::string& workingFolder = {},
                CChildOptions options = {});
  ~CRunningChild();
  CRunningChild(const CRunningChild&) = delete;
  CRunningChild& operator=(const CRunningChild&) = delete;

  ProcessId Pid() const { return m_pid; }
  bool SendLine(const std::string& line);
  // Sends `lines` from a thread of its own, so that the test can act (kill) while the child
  // reads them; sending stops at the first line that cannot be written. Join the thread after
  // the child has ended. SIGPIPE must be ignored for a child that may be killed meanwhile.
  std::thread SendLinesInBackground(std::vector<std::string> lines);
  // The next line of its standard output, without the line feed; nullopt at its end.
  std::optional<std::string> ReadLine();
  void CloseInput();
  // Sends SIGKILL (on Windows terminates it) and reaps the process.
  void Kill();
  // Waits for the end; the exit status, or minus the signal that ended it.
  int Wait();
  // The same, giving up after `timeout` (nullopt: it still runs).
  std::optional<int> WaitFor(std::chrono::milliseconds timeout);
  // True while the child has not ended.
  bool Running();

 private:
  ProcessId m_pid = -1;
  int m_input = -1;
  FILE* m_output = nullptr;
  std::optional<int> m_status;
};
