#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The one current task of a run. All values are windows-1251 text.
struct DownloadTask {
  std::string m_guid;
  std::string m_url;
  std::string m_targetPath;  // the TO folder, a separator, then the file name from the URL
  std::string m_name;        // shown in the window caption
};

// The run state of the downloader: one per process, shared by the window thread and the worker.
// The window thread changes the paths and the task only while no worker runs.
struct DownloadRun {
  std::string m_taskFolder;  // always ends with a separator once the command line is read
  std::string m_startFrom;   // the start_from= name, cleared once used
  std::string m_taskFilePath;
  std::string m_reportPath;  // m_taskFilePath followed by ".rep"
  // Written by the worker just before it posts WM_DL_ERROR, read by the window thread in that
  // message's handler: the posting orders the two.
  std::string m_errorText;
  // Why the task failed, in English for the run's standard error, when the library that failed
  // said more than m_errorText does (which stays empty for a failure inside the HTTP client).
  // Written and read as m_errorText is.
  std::string m_failureCause;
  // Set by the Stop button on the window thread and read by the worker after every chunk, with
  // no other synchronisation; never cleared.
  std::atomic<bool> m_stopRequested{false};
  // The worker's running count (bytes asked for so far), stored after every chunk: the window
  // thread shows it at its own pace instead of being woken for every chunk. Set to 0 by the
  // worker before it posts WM_DL_START; the posted messages order it with them.
  std::atomic<std::int64_t> m_runningCount{0};
  DownloadTask m_task;
};
