#include "downloader/download_sequencer.h"

#include <cstdio>

#include "downloader/command_line.h"
#include "downloader/download_worker.h"
#include "downloader/task_file.h"
#include "downloader/task_report.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/message_loop.h"

namespace {

// The report keeps the page's text; standard error gets the whole story, one line a failed
// task: the task file (the task folder when none was reached), its URL and the cause.
// A failure before the task's worker started has no URL of its own ("-").
void WriteFailureLine(const DownloadRun& run, bool workerStarted) {
  const std::string& taskFile = run.m_taskFilePath.empty() ? run.m_taskFolder : run.m_taskFilePath;
  const std::string url = workerStarted ? platform::AnsiToUtf8(run.m_task.m_url) : "-";
  const std::string cause =
      run.m_failureCause.empty() ? platform::AnsiToUtf8(run.m_errorText) : run.m_failureCause;
  std::string line = platform::AnsiToUtf8(taskFile) + "\t" + url + "\t" + cause + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

CDownloadSequencer::CDownloadSequencer(IDownloadWindow& window,
                                       std::chrono::milliseconds pauseAfterChunk,
                                       std::chrono::seconds stallTimeout,
                                       std::chrono::milliseconds progressInterval)
    : m_window(window),
      m_pauseAfterChunk(pauseAfterChunk),
      m_stallTimeout(stallTimeout),
      m_progressInterval(progressInterval) {}

CDownloadSequencer::~CDownloadSequencer() {
  *m_alive = false;
  if (m_worker.joinable()) {
    m_run->m_stopRequested = true;
    m_worker.join();
  }
}

void CDownloadSequencer::Post(DownloadMessage message, std::int64_t lParam) {
  if (m_post) {
    m_post(message, lParam);
    return;
  }
  platform::PostToMainLoop([alive = m_alive, this, message, lParam] {
    if (*alive) {
      HandleMessage(message, lParam);
    }
  });
}

void CDownloadSequencer::OnMessage(DownloadMessage message, std::int64_t lParam) {
  if (*m_alive) {
    HandleMessage(message, lParam);
  }
}

void CDownloadSequencer::Initialise(const std::vector<std::string>& arguments) {
  ReadCommandLine(arguments, *m_run);
  // The folder exactly as written, its trailing separator included, so that a file of that name
  // does not pass for a folder.
  if (auto folder = platform::IsFolderChecked(m_run->m_taskFolder); !folder || !*folder) {
    m_window.ShowPathMessage(m_run->m_taskFolder);
    m_run->m_errorText = platform::Utf8ToAnsi("Каталог с заданием не найден");
    if (!folder) {
      m_run->m_failureCause = folder.error().Describe();
    }
    Post(WM_DL_ERROR, 0);
    return;
  }
  // No task has been chosen yet: this first DONE writes no report and starts the first task.
  Post(WM_DL_DONE, 0);
  m_window.MoveOutOfTheWay();
}

void CDownloadSequencer::StartNextTask() {
  // The previous worker posted its DONE as its very last step, so it has ended or is ending;
  // once it has, the task record is the window thread's alone again.
  if (m_worker.joinable()) {
    m_worker.join();
  }
  DownloadRun& run = *m_run;
  m_workerStarted = false;
  if (m_sessionEnding) {
    EndRun();
    return;
  }
  if (!run.m_startFrom.empty()) {
    run.m_taskFilePath = run.m_taskFolder + run.m_startFrom;
    run.m_startFrom.clear();
  } else if (auto next = FindNextTaskFile(run.m_taskFolder)) {
    run.m_taskFilePath = std::move(*next);
  } else {
    // A folder that cannot be read ends the run as an empty one does, its cause on standard
    // error: there is no task to report on.
    run.m_taskFilePath.clear();
    run.m_failureCause = next.error().Describe();
    WriteFailureLine(run, false);
    EndRun();
    return;
  }
  if (run.m_taskFilePath.empty()) {
    EndRun();
    return;
  }
  run.m_reportPath = run.m_taskFilePath + ".rep";
  auto text = ReadTaskFile(run.m_taskFilePath);
  if (!text) {
    run.m_errorText = platform::Utf8ToAnsi("Ошибка чтения файла: ") + run.m_taskFilePath;
    run.m_failureCause = text.error().Describe();
    Post(WM_DL_ERROR, 0);
    return;
  }
  if (ParseTaskFile(*text, run.m_task) != 0) {
    run.m_errorText = platform::Utf8ToAnsi("Ошибка XML: ");
    Post(WM_DL_ERROR, 0);
    return;
  }
  m_workerStarted = true;
  m_worker = std::thread([run = m_run, this] {
    DownloadWorker(
        run, [this](DownloadMessage message, std::int64_t lParam) { Post(message, lParam); },
        m_pauseAfterChunk, m_stallTimeout);
  });
}

void CDownloadSequencer::OnStop() {
  m_run->m_stopRequested = true;
}

void CDownloadSequencer::OnSessionEnd(std::chrono::milliseconds wait) {
  if (!*m_alive || m_sessionEnding) {
    return;
  }
  m_sessionEnding = true;
  OnStop();
  if (!platform::RunMessagesUntil([alive = m_alive] { return !*alive; }, wait)) {
    std::fputs("downloader: the session ended before the download stopped\n", stderr);
    EndRun();
  }
  // The process may be ended as soon as this returns: what standard error holds goes out now.
  std::fflush(stderr);
  // The modal run looks for its end after each message it dispatches, and this one may have
  // come outside them (a message the system sends): a message more lets it see the end.
  platform::PostToMainLoop([] {});
}

void CDownloadSequencer::HandleMessage(DownloadMessage message, std::int64_t lParam) {
  switch (message) {
    case WM_DL_START:
      OnDownloadStart(lParam);
      break;
    case WM_DL_DONE:
      OnDownloadDone();
      break;
    case WM_DL_ERROR:
      OnDownloadError();
      break;
    case WM_DL_PROGRESS:
      OnDownloadProgress(lParam);
      break;
  }
}

void CDownloadSequencer::OnDownloadStart(std::int64_t contentLength) {
  m_window.SetProgressRange(contentLength / 1024);
  m_window.SetProgressPosition(0);
  m_window.SetCaption(CaptionName());
  m_shownCount = 0;
  m_progressTimer = platform::RunEvery(m_progressInterval, [this] { CatchUpProgress(); });
}

void CDownloadSequencer::OnDownloadProgress(std::int64_t runningCount) {
  // A timer tick may have shown a later count already: the display never goes back.
  if (m_shownCount && runningCount > *m_shownCount) {
    ShowProgress(runningCount);
  }
}

void CDownloadSequencer::ShowProgress(std::int64_t runningCount) {
  m_shownCount = runningCount;
  std::int64_t loaded = runningCount / 1024;
  m_window.SetProgressPosition(loaded);
  // The count as the worker sent it, not limited to the range: it may pass the total. A LOADING
  // report that cannot be written keeps the one before; the run goes on.
  static_cast<void>(
      WriteTaskReport(*m_run, ReportStatus::Loading, loaded, m_window.ProgressUpper()));
  UpdateProgressCaption(loaded);
}

void CDownloadSequencer::CatchUpProgress() {
  if (m_shownCount) {
    // Stored by the worker before it posted whatever is being handled now.
    std::int64_t latest = m_run->m_runningCount;
    if (latest > *m_shownCount) {
      ShowProgress(latest);
    }
  }
}

void CDownloadSequencer::StopFollowingProgress() {
  CatchUpProgress();
  m_shownCount.reset();
  m_progressTimer.Remove();
}

void CDownloadSequencer::OnDownloadDone() {
  StopFollowingProgress();
  // The start-up's DONE comes before any task: there is nothing to report or delete.
  if (m_workerStarted && !FinishTask()) {
    return;
  }
  m_window.SetProgressPosition(0);
  StartNextTask();
}

bool CDownloadSequencer::FinishTask() {
  DownloadRun& run = *m_run;
  // The task file goes only once the DONE report is on disk: gone with its report still at
  // LOADING, the task would be lost to the report's reader and to the next run alike. Kept, the
  // next run downloads the file again and reports it done.
  if (auto reported = WriteTaskReport(run, ReportStatus::Done, m_window.ProgressPosition(),
                                      m_window.ProgressUpper());
      !reported) {
    run.m_failureCause = "report: " + reported.error().Describe();
    WriteFailureLine(run, true);
    m_window.SetProgressPosition(0);
    EndRun();
    return false;
  }
  if (auto deleted = platform::DeleteFile(run.m_taskFilePath); !deleted) {
    run.m_errorText = platform::Utf8ToAnsi("Ошибка удаления файла: ") + run.m_taskFilePath;
    run.m_failureCause = "task file: " + deleted.error().Describe();
    OnDownloadError();
    return false;
  }
  return true;
}

void CDownloadSequencer::OnDownloadError() {
  StopFollowingProgress();
  // The report says what a stop says; standard error why it came.
  if (m_sessionEnding && m_run->m_failureCause.empty()) {
    m_run->m_failureCause = "stopped: the user's session is ending";
  }
  // An ERROR report that cannot be written keeps the one before: the failure line and the task
  // file, which stays, still tell the failure.
  static_cast<void>(WriteTaskReport(*m_run, ReportStatus::Error, m_window.ProgressPosition(),
                                    m_window.ProgressUpper()));
  WriteFailureLine(*m_run, m_workerStarted);
  m_window.SetProgressPosition(0);
  EndRun();
}

void CDownloadSequencer::EndRun() {
  OnWindowDestroyed();
  m_window.Destroy();
}

void CDownloadSequencer::OnWindowDestroyed() {
  // Messages to a window that is gone are lost, as those still queued for it now are.
  *m_alive = false;
  m_progressTimer.Remove();
  // A download cut off here stays LOADING: its report shows how far it had come, not where
  // the last tick found it. The window's widgets are gone; its bar's figures are not.
  if (m_shownCount) {
    std::int64_t latest = m_run->m_runningCount;
    if (latest > *m_shownCount) {
      static_cast<void>(
          WriteTaskReport(*m_run, ReportStatus::Loading, latest / 1024, m_window.ProgressUpper()));
    }
    m_shownCount.reset();
  }
}

std::string CDownloadSequencer::CaptionName() const {
  // Works around the X server's limit on one request: GTK 3.24.38 sends the whole title in one
  // property change, and X.Org 21.1.7 (Xvfb and Xorg of Debian 12) refuses one of more than
  // 16,777,212 bytes with BadLength, which ends the program; every later run would die on the
  // same task. The reports keep nothing of the name, so only the caption is cut. The limit is
  // the protocol's, so the cut stays while the downloader runs on X11 with a toolkit that does
  // not cut titles itself; 1024 characters are in any case far more than a title bar shows.
  return m_run->m_task.m_name.substr(0, kCaptionNameLimit);
}

void CDownloadSequencer::UpdateProgressCaption(std::int64_t loadedKiB) {
  m_window.SetCaption(CaptionName() + " [" + std::to_string(loadedKiB) +
                      platform::Utf8ToAnsi(" из ") + std::to_string(m_window.ProgressUpper()) +
                      "]");
}
