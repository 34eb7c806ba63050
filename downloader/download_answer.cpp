#include "downloader/download_answer.h"

#include "http/http_fields.h"

namespace {

// Whether a 206 shows that the file is no longer the one the target's head came from.
bool AnotherVersion(const CDownloadAnswerHead& head, const http::CContentRange& range,
                    const CResumeRecord& kept) {
  if (kept.m_total && range.m_total && *kept.m_total != *range.m_total) {
    return true;
  }
  // Compared only with a validator of the same kind: a date says nothing about a tag.
  const auto& sent = IsEntityTag(kept.m_validator) ? head.m_etags : head.m_lastModified;
  return sent.size() == 1 && sent.front() != kept.m_validator;
}

}  // namespace

CDownloadAnswer CheckDownloadAnswer(const CDownloadAnswerHead& head, std::uint64_t offset,
                                    const std::optional<CResumeRecord>& kept) {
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
    // A server that ignores the range, or whose file changed since the target's head came
    // (If-Range), sends the whole file; appending it would damage the target.
    answer.m_verdict = offset == 0 ? DownloadAnswerVerdict::Append : DownloadAnswerVerdict::Restart;
    if (auto validator = AnswerValidator(head.m_etags, head.m_lastModified)) {
      answer.m_record = CResumeRecord{std::move(*validator), answer.m_length};
    }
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
  answer.m_verdict = kept && AnotherVersion(head, *range, *kept)
                         ? DownloadAnswerVerdict::AskForTheWholeFile
                         : DownloadAnswerVerdict::Append;
  return answer;
}
