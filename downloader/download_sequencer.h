#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "downloader/download_messages.h"
#include "downloader/download_run.h"
#include "downloader/download_window.h"
#include "downloader/download_worker.h"

// Characters of a task's name that the caption shows: far more than a title bar can display,
// far less than window managers accept.
inline constexpr std::size_t kCaptionNameLimit = 1024;

// The run of the downloader as its window drives it: reads the command line, takes the task
// files one after another, starts the worker for each and handles the four messages on the
// window thread, writing the reports and moving the progress bar. All of it runs on the window
// thread, which never waits for the worker.
class CDownloadSequencer {
 public:
  // `pauseAfterChunk` and `stallTimeout` are the worker's; only tests change them.
  explicit CDownloadSequencer(IDownloadWindow& window,
                              std::chrono::milliseconds pauseAfterChunk = kPauseAfterChunk,
                              std::chrono::seconds stallTimeout = kDownloadStallTimeout);
  // Only for a run that ends before its process does (the tests): messages still queued are
  // dropped and a running worker is asked to stop and waited for.
  ~CDownloadSequencer();
  CDownloadSequencer(const CDownloadSequencer&) = delete;
  CDownloadSequencer& operator=(const CDownloadSequencer&) = delete;

  // What the window does once it exists: reads the command line, checks the task folder (the
  // message box and the end of the run when it is missing), then posts the first WM_DL_DONE
  // and minimises the window.
  void Initialise(const std::vector<std::string>& arguments);

  // Picks, reads and parses the next task file and starts its worker, or ends the run.
  void StartNextTask();

  // The Stop button: asks the worker to stop after its current chunk; nothing else changes.
  void OnStop();

  // The window is gone (closed by the user or by the run's end): later messages are dropped.
  void OnWindowDestroyed();

  // Posts a message to this run's window thread. Safe from any thread.
  void Post(DownloadMessage message, std::int64_t lParam);

  const DownloadRun& Run() const { return *m_run; }

 private:
  void HandleMessage(DownloadMessage message, std::int64_t lParam);
  void OnDownloadStart(std::int64_t contentLength);
  void OnDownloadProgress(std::int64_t runningCount);
  void OnDownloadDone();
  void OnDownloadError();
  void EndRun();
  void UpdateProgressCaption(std::int64_t loadedKiB);
  // The task's name as far as the caption shows it.
  std::string CaptionName() const;

  IDownloadWindow& m_window;
  std::chrono::milliseconds m_pauseAfterChunk;
  std::chrono::seconds m_stallTimeout;
  std::shared_ptr<DownloadRun> m_run = std::make_shared<DownloadRun>();
  // Cleared when the window or the sequencer goes, so that messages posted to it afterwards are
  // dropped. Read and written on the window thread only.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  std::thread m_worker;
  bool m_workerStarted = false;  // for the current task
};
