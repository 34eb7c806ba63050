#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether the head of a download's answer may be written into the target, and how.
// Kept apart from the worker so that every rule can be checked on any input.

struct CDownloadAnswerHead {
  int m_status = 0;
  // The values of the answer's Content-Length and Content-Range fields, as sent.
  std::vector<std::string> m_contentLengths;
  std::vector<std::string> m_contentRanges;
};

enum class DownloadAnswerVerdict {
  // The body continues the target from the offset asked for: append it.
  Append,
  // The body is the whole file: empty the target first.
  Restart,
  // A status other than 200 and 206: the connection error with the code and the reason.
  BadStatus,
  // The head contradicts the request or itself: the target must stay as it is.
  Inconsistent,
};

struct CDownloadAnswer {
  DownloadAnswerVerdict m_verdict = DownloadAnswerVerdict::Inconsistent;
  // The body's length, when the answer announces one.
  std::optional<std::uint64_t> m_length;
};

// `offset` is the size of the partial target, which the request asked for (as "bytes=offset-")
// when it was not 0. A 200 is the whole file. A 206 is accepted only to a ranged request and
// only with one Content-Range whose first byte is `offset`, whose range runs to the end of the
// file it names, and whose size agrees with the Content-Length. A Content-Length that is not a
// plain number this platform can hold is never taken.
CDownloadAnswer CheckDownloadAnswer(const CDownloadAnswerHead& head, std::uint64_t offset);
