#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "downloader/resume_record.h"

// Whether the head of a download's answer may be written into the target, and how.
// Kept apart from the worker so that every rule can be checked on any input.

struct CDownloadAnswerHead {
  int m_status = 0;
  // The values of the answer's Content-Length and Content-Range fields, as sent.
  std::vector<std::string> m_contentLengths;
  std::vector<std::string> m_contentRanges;
  // Its validators, as sent.
  std::vector<std::string> m_etags;
  std::vector<std::string> m_lastModified;
};

enum class DownloadAnswerVerdict {
  // The body continues the target from the offset asked for: append it.
  Append,
  // The body is the whole file: empty the target first.
  Restart,
  // A 206 that continues another version of the file than the target holds (a server that
  // ignored If-Range): the target is emptied and the whole file asked for again.
  AskForTheWholeFile,
  // A status other than 200 and 206: the connection error with the code and the reason.
  BadStatus,
  // The head contradicts the request or itself: the target must stay as it is.
  Inconsistent,
};

struct CDownloadAnswer {
  DownloadAnswerVerdict m_verdict = DownloadAnswerVerdict::Inconsistent;
  // The body's length, when the answer announces one.
  std::optional<std::uint64_t> m_length;
  // What the target is to keep when it starts from empty with this answer (Restart, or Append
  // at offset 0): nullopt when the answer gives no validator, so the target cannot be resumed.
  std::optional<CResumeRecord> m_record;
};

// `offset` is the size of the partial target, which the request asked for (as "bytes=offset-")
// when it was not 0. A 200 is the whole file. A 206 is accepted only to a ranged request and
// only with one Content-Range whose first byte is `offset`, whose range runs to the end of the
// file it names, and whose size agrees with the Content-Length. A Content-Length that is not a
// plain number this platform can hold is never taken. `kept` is the target's record, with which
// a resumed request was made: a 206 whose total or validator differs from it continues another
// version of the file.
CDownloadAnswer CheckDownloadAnswer(const CDownloadAnswerHead& head, std::uint64_t offset,
                                    const std::optional<CResumeRecord>& kept = std::nullopt);
