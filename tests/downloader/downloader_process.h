#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// The downloader program (build/bin/downloader) as a child process, with its own runtime folder
// so that its single-instance guard meets only the instances of the same test.
class CDownloaderProcess {
 public:
  CDownloaderProcess(const std::vector<std::string>& arguments, const std::string& runtimeFolder);
  // Started with exactly `environment` ("NAME=value" each), its standard error going to the
  // file `errorFile`.
  CDownloaderProcess(const std::vector<std::string>& arguments,
                     std::vector<std::string> environment, const std::string& errorFile);
  // Kills the child if it still runs.
  ~CDownloaderProcess();
  CDownloaderProcess(const CDownloaderProcess&) = delete;
  CDownloaderProcess& operator=(const CDownloaderProcess&) = delete;

  // Waits for the end; the exit status, -signal, or -1000 when it did not end within `timeout`.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  bool Running();
  pid_t Pid() const { return m_pid; }
  void Kill();  // SIGKILL, then reaped

 private:
  void Start(const std::vector<std::string>& arguments, std::vector<std::string> environment,
             const std::string& errorFile);

  pid_t m_pid = -1;
  int m_status = 0;
};
