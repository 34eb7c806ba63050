#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "downloader/download_messages.h"
#include "downloader/download_run.h"
#include "downloader/download_window.h"
#include "downloader/download_worker.h"
#include "platform/main_loop_sources.h"

// Characters of a task's name that the caption shows: far more than a title bar can display,
// far less than window managers accept.
inline constexpr std::size_t kCaptionNameLimit = 1024;

// How often, at most, the bar, the caption and the LOADING report follow a running download:
// often enough that what they show is never more than this behind, seldom enough that showing
// it costs next to nothing beside the download.
inline constexpr std::chrono::milliseconds kProgressInterval{100};

// How long the end of the user's session waits for the download to stop: a stop takes one chunk,
// and Windows shows its list of programs that hold up the logoff after about five seconds.
inline constexpr std::chrono::milliseconds kSessionEndWait{4000};

// The run of the downloader as its window drives it: reads the command line, takes the task
// files one after another, starts the worker for each and handles the four messages on the
// window thread, writing the reports and moving the progress bar. All of it runs on the window
// thread, which never waits for the worker.
//
// Progress is shown as the worker's messages would show it chunk by chunk, but only for some of
// the chunks: the first one (WM_DL_PROGRESS), then the latest running count every
// kProgressInterval while it moves, and always the last one, before the DONE or ERROR report
// and before the report is left behind by a window that goes mid-download. So what a reader
// can act on is exact: the first LOADING, the final LOADING, DONE and ERROR with their counts.
class CDownloadSequencer {
 public:
  // `pauseAfterChunk` and `stallTimeout` are the worker's; they and `progressInterval` are
  // changed only by tests.
  explicit CDownloadSequencer(IDownloadWindow& window,
                              std::chrono::milliseconds pauseAfterChunk = kPauseAfterChunk,
                              std::chrono::seconds stallTimeout = kDownloadStallTimeout,
                              std::chrono::milliseconds progressInterval = kProgressInterval);
  // Only for a run that ends before its process does (the tests): messages still queued are
  // dropped and a running worker is asked to stop and waited for.
  ~CDownloadSequencer();
  CDownloadSequencer(const CDownloadSequencer&) = delete;
  CDownloadSequencer& operator=(const CDownloadSequencer&) = delete;

  // What the window does once it exists: reads the command line, checks the task folder (the
  // message box and the end of the run when it is missing), then posts the first WM_DL_DONE
  // and moves the window out of the way.
  void Initialise(const std::vector<std::string>& arguments);

  // Picks, reads and parses the next task file and starts its worker, or ends the run.
  void StartNextTask();

  // The Stop button: asks the worker to stop after its current chunk; nothing else changes.
  void OnStop();

  // The window is gone (closed by the user or by the run's end): later messages are dropped.
  void OnWindowDestroyed();

  // The user's session is ending (a logoff, a shutdown; on Linux SIGTERM) and the process with
  // it: the download ends as a Stop ends it, and the run with it, before this returns. Messages
  // are dispatched meanwhile, so the worker's last one is handled as ever (ERROR after the stop,
  // or DONE when the file was complete), and no next task starts. A worker that has not stopped
  // within `wait` (a read that waits for the network) leaves its partial file with its record,
  // and the report at the last count, as a window closed mid-download does.
  void OnSessionEnd(std::chrono::milliseconds wait = kSessionEndWait);

  // Posts a message to this run's window thread. Safe from any thread.
  void Post(DownloadMessage message, std::int64_t lParam);
  // From now on messages go through `post`, a window's own posting, which hands each back to
  // OnMessage on the window thread; until then they are closures on the main loop.
  void PostThrough(PostDownloadMessage post) { m_post = std::move(post); }
  // A message that `post` of PostThrough delivered; dropped once the window is gone.
  void OnMessage(DownloadMessage message, std::int64_t lParam);

  const DownloadRun& Run() const { return *m_run; }

 private:
  void HandleMessage(DownloadMessage message, std::int64_t lParam);
  void OnDownloadStart(std::int64_t contentLength);
  void OnDownloadProgress(std::int64_t runningCount);
  void OnDownloadDone();
  // The finished task's DONE report, then the deletion of its task file. False, the run ended
  // with the cause on standard error, when either fails.
  bool FinishTask();
  void OnDownloadError();
  void EndRun();
  // Shows a running count: the bar, the LOADING report and the caption, as WM_DL_PROGRESS does.
  void ShowProgress(std::int64_t runningCount);
  // Shows the worker's latest running count if it is ahead of what is shown.
  void CatchUpProgress();
  // The download's end (DONE or ERROR): its last count is shown, then nothing more follows it.
  void StopFollowingProgress();
  void UpdateProgressCaption(std::int64_t loadedKiB);
  // The task's name as far as the caption shows it.
  std::string CaptionName() const;

  IDownloadWindow& m_window;
  std::chrono::milliseconds m_pauseAfterChunk;
  std::chrono::seconds m_stallTimeout;
  std::chrono::milliseconds m_progressInterval;
  std::shared_ptr<DownloadRun> m_run = std::make_shared<DownloadRun>();
  // Cleared when the window or the sequencer goes, so that messages posted to it afterwards are
  // dropped. Read and written on the window thread only.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  PostDownloadMessage m_post;  // the window's own posting, when it has one
  std::thread m_worker;
  bool m_workerStarted = false;  // for the current task
  bool m_sessionEnding = false;  // OnSessionEnd: the run ends with the current task
  // The running count shown last, from WM_DL_START to the download's end; empty otherwise.
  std::optional<std::int64_t> m_shownCount;
  platform::CMainLoopSource m_progressTimer;  // follows the running count while it is shown
};
