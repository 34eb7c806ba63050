#include "downloader/download_worker.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "downloader/body_end_check.h"
#include "downloader/download_answer.h"
#include "downloader/resume_record.h"
#include "downloader/task_file.h"
#include "http/http_client.h"
#include "http/http_url.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace {

std::string FileAccessError() {
  return platform::Utf8ToAnsi("Ошибка при доступе к файлу");
}

// A resume record that cannot be read, kept or removed fails no download: the bytes are right
// and a later run at worst starts afresh. It is said in one line all the same, since a record
// left behind (on Windows a hidden file beside the target) is then known to somebody.
void SayRecordFailure(const DownloadTask& task, const char* what, const platform::CError& cause) {
  std::fprintf(stderr, "downloader: the resume record of %s cannot be %s: %s\n",
               platform::AnsiToUtf8(task.m_targetPath).c_str(), what, cause.Describe().c_str());
}

}  // namespace

int DownloadWorker(std::shared_ptr<DownloadRun> run, const PostDownloadMessage& post,
                   std::chrono::milliseconds pause, std::chrono::seconds stallTimeout) {
  const DownloadTask& task = run->m_task;
  // Failures inside the HTTP client leave the text as it is (empty: nothing sets it before);
  // their cause goes to the run's standard error only.
  auto fail = [&](std::optional<std::string> text, std::string cause) {
    if (text) {
      run->m_errorText = std::move(*text);
    }
    run->m_failureCause = std::move(cause);
    post(WM_DL_ERROR, 0);
    return -1;
  };
  auto failOnFile = [&](const platform::CError& cause) {
    return fail(FileAccessError(), "target file: " + cause.Describe());
  };

  // The name comes from the server's side: one that could leave the target folder is refused
  // before anything is opened or asked for.
  const std::string name = TargetNameFromUrl(task.m_url);
  if (!IsPlainTargetName(name)) {
    return fail(FileAccessError(), "the URL's last segment is not a plain file name");
  }
  // Until an answer that fills it has come, the target is only looked at: a failure before that
  // leaves a file of the user's, or the lack of one, exactly as it was. What can be seen without
  // touching anything (a missing folder, a folder or a FIFO in the file's place, a file that
  // cannot be written) still fails the task before the server is asked.
  std::optional<platform::CFile> target;
  std::uint64_t resumeOffset = 0;
  std::optional<CResumeRecord> kept;
  if (auto existing = platform::CFile::OpenExistingForAppending(task.m_targetPath)) {
    target = std::move(*existing);
    // A partial target that keeps no record of the answer it came from may hold the head of any
    // version of the file: the whole file is asked for, and replaces it once it comes.
    if (auto read = ReadResumeRecord(*target)) {
      kept = std::move(*read);
    } else {
      SayRecordFailure(task, "read", read.error());
    }
    resumeOffset = kept ? target->Size().value_or(0) : 0;
    if (resumeOffset == 0) {
      kept.reset();
    }
  } else if (existing.error() != platform::CError::System(ENOENT)) {
    return failOnFile(existing.error());
  } else if (auto folder = platform::IsFolderChecked(
                 task.m_targetPath.substr(0, task.m_targetPath.size() - name.size()));
             !folder || !*folder) {
    // A folder that cannot be looked at names its own cause, not the missing file's.
    return failOnFile(folder ? existing.error() : folder.error());
  }

  auto url = http::SplitHttpUrl(task.m_url);
  if (!url) {
    return fail(std::nullopt, "not an http or https URL");
  }
  std::optional<http::CHttpResponse> response;
  CDownloadAnswer answer;
  int status = 0;
  for (;;) {
    http::CHttpRequest request;
    request.m_url = *url;
    request.m_headers = {{"Accept", "*/*"}, {"Cache-Control", "no-cache"}};
    request.m_stallTimeout = stallTimeout;
    if (resumeOffset != 0) {
      // If-Range: a server whose file changed since then answers 200 with the whole new file.
      request.m_headers.emplace_back("Range", "bytes=" + std::to_string(resumeOffset) + "-");
      request.m_headers.emplace_back("If-Range", kept->m_validator);
    }
    auto sent = http::SendHttpRequest(request);
    if (!sent) {
      return fail(std::nullopt, sent.error().Describe());
    }
    status = sent->StatusCode();
    answer = CheckDownloadAnswer(
        {status, sent->HeaderValues("Content-Length"), sent->HeaderValues("Content-Range"),
         sent->HeaderValues("ETag"), sent->HeaderValues("Last-Modified")},
        resumeOffset, kept);
    if (answer.m_verdict != DownloadAnswerVerdict::AskForTheWholeFile) {
      response = std::move(*sent);
      break;
    }
    // The rest of another version of the file (If-Range ignored): its head is worth nothing, and
    // the whole file replaces it once that comes.
    resumeOffset = 0;
    kept.reset();
  }
  switch (answer.m_verdict) {
    case DownloadAnswerVerdict::BadStatus:
      return fail(platform::Utf8ToAnsi("Ошибка соединения: ") + std::to_string(status) + " (" +
                      response->ReasonPhrase() + ")",
                  {});
    case DownloadAnswerVerdict::Inconsistent:
    case DownloadAnswerVerdict::AskForTheWholeFile:
      // An answer that is not the rest of this file, or whose length cannot be trusted: writing
      // it would damage the target, which stays as it is for the next run.
      return fail(std::nullopt,
                  "the answer is not the rest of the file, or its length cannot be taken");
    case DownloadAnswerVerdict::Restart:
      // The whole file (the server may have ignored the range).
      resumeOffset = 0;
      break;
    case DownloadAnswerVerdict::Append:
      break;
  }
  if (resumeOffset == 0) {
    // Only now, with the body about to be read, is the target created or emptied.
    if (target) {
      if (auto emptied = target->Truncate(0); !emptied) {
        return failOnFile(emptied.error());
      }
    } else if (auto created = platform::CFile::CreateNewForAppending(task.m_targetPath)) {
      target = std::move(*created);
    } else {
      return failOnFile(created.error());
    }
    // The target keeps what a later run needs to resume it. Where that cannot be kept (a file
    // system without extended attributes), the record of an earlier version must not stay in
    // its place: that run then starts afresh.
    if (answer.m_record) {
      if (auto noted = KeepResumeRecord(*target, *answer.m_record); !noted) {
        SayRecordFailure(task, "kept", noted.error());
        if (auto forgotten = ForgetResumeRecord(*target); !forgotten) {
          SayRecordFailure(task, "removed", forgotten.error());
        }
      }
    } else if (auto forgotten = ForgetResumeRecord(*target); !forgotten) {
      SayRecordFailure(task, "removed", forgotten.error());
    }
  }

  // Without a length the body is read until it ends; the window then sees a length of 0.
  const std::optional<std::uint64_t> contentLength = answer.m_length;
  const std::uint64_t length = contentLength.value_or(0);
  run->m_runningCount = 0;
  post(WM_DL_START, static_cast<std::int64_t>(length));

  std::uint64_t runningCount = 0;
  std::uint64_t received = 0;
  std::size_t lastRead = kDownloadChunkSize;
  // The chunks held for the next write, in one buffer for all of them: allocating a fresh one
  // per chunk made the allocator hand the memory back to the system and fault it in again.
  const std::size_t capacity = kDownloadChunkSize * kChunksPerWrite;
  auto held = std::make_unique<char[]>(capacity);
  std::size_t heldBytes = 0;
  std::chrono::steady_clock::time_point firstHeld;
  auto writeHeld = [&] {
    auto written = target->Write(std::string_view(held.get(), heldBytes));
    heldBytes = 0;
    return written;
  };
  while (contentLength ? runningCount <= length : lastRead == kDownloadChunkSize) {
    auto read = response->ReadBody(held.get() + heldBytes, kDownloadChunkSize);
    if (!read) {
      // What came before the failure stays for the next run.
      if (auto written = writeHeld(); !written) {
        return failOnFile(written.error());
      }
      return fail(std::nullopt, read.error().Describe());
    }
    const auto now = std::chrono::steady_clock::now();
    if (heldBytes == 0) {
      firstHeld = now;
    }
    heldBytes += *read;
    if (heldBytes + kDownloadChunkSize > capacity || now - firstHeld >= kLongestHold ||
        run->m_stopRequested) {
      if (auto written = writeHeld(); !written) {
        return failOnFile(written.error());
      }
    }
    lastRead = *read;
    received += *read;
    runningCount += kDownloadChunkSize;
    // The window thread follows the count on its own; only the first chunk is announced, so
    // that the task shows LOADING as soon as its data flows.
    run->m_runningCount = static_cast<std::int64_t>(runningCount);
    if (runningCount == kDownloadChunkSize) {
      post(WM_DL_PROGRESS, static_cast<std::int64_t>(runningCount));
    }
    if (run->m_stopRequested) {
      if (auto written = writeHeld(); !written) {
        return failOnFile(written.error());
      }
      return fail(platform::Utf8ToAnsi("Прервано пользователем"), {});
    }
    std::this_thread::sleep_for(pause);
  }
  if (auto written = writeHeld(); !written) {
    return failOnFile(written.error());
  }
  // A body cut short must never count as complete: the task file then stays and the next run
  // resumes. A short read ends the body, or comes just before the transfer's failure, which the
  // next read reports.
  if (contentLength && received != length) {
    return fail(std::nullopt, "the body ended after " + std::to_string(received) + " of " +
                                  std::to_string(length) + " bytes");
  }
  if (lastRead != 0) {
    char probe = 0;
    auto tail = response->ReadBody(&probe, 1);
    if (!tail) {
      return fail(std::nullopt, tail.error().Describe());
    }
    if (*tail != 0) {
      return fail(std::nullopt, "the body is longer than its Content-Length");
    }
  }
  // A body that only the connection's close ended may have been cut: the server is asked whether
  // the file goes on. Where it cannot tell, the body counts as whole, as HTTP reads such a body,
  // and standard error says that its end was taken on trust.
  if (!response->EndIsConfirmed()) {
    const std::optional<CResumeRecord>& record = resumeOffset != 0 ? kept : answer.m_record;
    const CBodyEndCheck check = CheckBodyEnd(
        *url, resumeOffset + received,
        record ? std::optional<std::string>(record->m_validator) : std::nullopt, stallTimeout);
    if (check.m_verdict == BodyEndVerdict::CutShort) {
      return fail(std::nullopt, check.m_words);
    }
    if (check.m_verdict == BodyEndVerdict::Unknown) {
      const std::string line =
          platform::AnsiToUtf8(run->m_taskFilePath) + "\t" + platform::AnsiToUtf8(task.m_url) +
          "\tdone, but only the connection's close ended the body (" + check.m_words + ")\n";
      std::fputs(line.c_str(), stderr);
    }
  }
  // A whole file is resumed by nothing: it keeps no record.
  if (auto forgotten = ForgetResumeRecord(*target); !forgotten) {
    SayRecordFailure(task, "removed", forgotten.error());
  }
  target->Close();
  {
    // The transfer ends before the window thread lets the task file go.
    http::CHttpResponse finished = std::move(*response);
  }
  post(WM_DL_DONE, static_cast<std::int64_t>(length));
  return 0;
}
