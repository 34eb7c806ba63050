#pragma once

#include <chrono>
#include <memory>

#include "downloader/download_messages.h"
#include "downloader/download_run.h"

// Bytes asked of the body per chunk, and what the running count grows by after each one.
inline constexpr std::size_t kDownloadChunkSize = 51200;

// The pause after every chunk keeps a download from taking the whole line and the disk.
inline constexpr std::chrono::milliseconds kPauseAfterChunk{10};

// Chunks reach the target file together: at most this many in one write, and none held longer
// than kLongestHold (nor past a stop, a failure or the end). Writing every chunk on its own, each
// after a pause that let other work cool the caches, cost a third of the worker's time.
inline constexpr std::size_t kChunksPerWrite = 20;
inline constexpr std::chrono::milliseconds kLongestHold{100};

// A transfer that moves no byte for this long fails (the HTTP client's stall time-out).
inline constexpr std::chrono::seconds kDownloadStallTimeout{60};

// Downloads the current task of `run` into its target file, resuming a partial file, and tells
// the window thread what happens through `post`: WM_DL_START once, WM_DL_PROGRESS after the
// first chunk, then WM_DL_DONE (the target complete; the window thread writes the DONE report,
// then deletes the task file) or WM_DL_ERROR, after which nothing is posted. The running count
// after every chunk goes to `run->m_runningCount` instead of a message each: waking the window
// thread for every 50 KiB cost many times the download itself. `pause` follows every chunk
// (kPauseAfterChunk; tests of very large bodies shorten it), `stallTimeout` ends a transfer that
// has stopped moving (tests of a stalled server shorten it). A failure sets m_errorText and, where
// there is more to say, m_failureCause. The thread routine: returns 0 after success and -1 after a
// failure. The run is shared so that it outlives a worker still running when the window has gone.
int DownloadWorker(std::shared_ptr<DownloadRun> run, const PostDownloadMessage& post,
                   std::chrono::milliseconds pause = kPauseAfterChunk,
                   std::chrono::seconds stallTimeout = kDownloadStallTimeout);
