#include "downloader/download_answer.h"

#include "http/http_fields.h"

CDownloadAnswer CheckDownloadAnswer(const CDownloadAnswerHead& head, std::uint64_t offset) {
  CDownloadAnswer answer;
  if (head.m_status != 200 && head.m_status != 206) {
    answer.m_verdict = DownloadAnswerVerdict::BadStatus;
    return answer;
  }
  auto announced = http::AnnouncedContentLength(head.m_contentLengths);
  if (announced.m_kind == http::CAnnouncedLength::Kind::Unusable) {
    return answer;
  }
  answer.m_length = announced.Length();

  if (head.m_status == 200) {
    // A server that ignores the range sends the whole file; appending it would damage the target.
    answer.m_verdict = offset == 0 ? DownloadAnswerVerdict::Append : DownloadAnswerVerdict::Restart;
    return answer;
  }
  if (offset == 0 || head.m_contentRanges.size() != 1) {
    return answer;
  }
  auto range = http::ParseContentRange(head.m_contentRanges.front());
  if (!range || range->m_first != offset) {
    return answer;
  }
  const std::uint64_t size = range->m_last - range->m_first + 1;
  // The request asked for everything from the offset on.
  if ((range->m_total && *range->m_total != range->m_last + 1) ||
      (answer.m_length && *answer.m_length != size)) {
    return answer;
  }
  answer.m_length = size;
  answer.m_verdict = DownloadAnswerVerdict::Append;
  return answer;
}
