// The downloader's checks of an answer's head (status, Content-Length, Content-Range) on
// arbitrary heads. Input: the status on the first line, the resume offset on the second, then
// lines "L<value>" (Content-Length), "R<value>" (Content-Range), "E<value>" (ETag),
// "M<value>" (Last-Modified) and "K<total>" (the target's record of a file of that total,
// whose validator is the first ETag given).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downloader/download_answer.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// An independent reading of a plain decimal value: digits only, no overflow of 63 bits.
bool PlainDecimal(const std::string& text, std::uint64_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const std::size_t significant = std::min(text.find_first_not_of('0'), text.size());
  if (text.size() - significant > 19) {
    return false;
  }
  value = std::strtoull(text.c_str() + significant, nullptr, 10);
  return value <= static_cast<std::uint64_t>(INT64_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  while (!input.empty()) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    lines.emplace_back(input.substr(0, end));
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  if (lines.size() < 2) {
    return 0;
  }
  CDownloadAnswerHead head;
  std::optional<CResumeRecord> kept;
  head.m_status = std::atoi(lines[0].c_str());
  const std::uint64_t offset = std::strtoull(lines[1].c_str(), nullptr, 10);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].starts_with('L')) {
      head.m_contentLengths.push_back(lines[i].substr(1));
    } else if (lines[i].starts_with('R')) {
      head.m_contentRanges.push_back(lines[i].substr(1));
    } else if (lines[i].starts_with('E')) {
      head.m_etags.push_back(lines[i].substr(1));
    } else if (lines[i].starts_with('M')) {
      head.m_lastModified.push_back(lines[i].substr(1));
    } else if (lines[i].starts_with('K') && !kept) {
      kept = CResumeRecord{"\"kept\"", std::strtoull(lines[i].c_str() + 1, nullptr, 10)};
    }
  }

  const CDownloadAnswer answer = CheckDownloadAnswer(head, offset, kept);
  if (answer.m_verdict == DownloadAnswerVerdict::AskForTheWholeFile) {
    FUZZ_CHECK(kept && head.m_status == 206 && offset != 0);
    return 0;
  }
  if (answer.m_record) {
    FUZZ_CHECK(head.m_status == 200 && !answer.m_record->m_validator.empty());
  }
  const bool okStatus = head.m_status == 200 || head.m_status == 206;
  FUZZ_CHECK((answer.m_verdict == DownloadAnswerVerdict::BadStatus) == !okStatus);
  if (answer.m_verdict == DownloadAnswerVerdict::BadStatus ||
      answer.m_verdict == DownloadAnswerVerdict::Inconsistent) {
    return 0;
  }
  // Every accepted length is one that every Content-Length value states plainly.
  for (const std::string& value : head.m_contentLengths) {
    std::uint64_t stated = 0;
    FUZZ_CHECK(PlainDecimal(value, stated));
    FUZZ_CHECK(answer.m_length && *answer.m_length == stated);
  }
  if (answer.m_verdict == DownloadAnswerVerdict::Restart) {
    FUZZ_CHECK(head.m_status == 200 && offset != 0);
    return 0;
  }
  if (head.m_status == 200) {
    FUZZ_CHECK(offset == 0);
    return 0;
  }
  // A 206 continues the file exactly where the target ends, up to the end of the file.
  FUZZ_CHECK(offset != 0 && head.m_contentRanges.size() == 1 && answer.m_length);
  const std::string& range = head.m_contentRanges.front();
  const std::size_t dash = range.find('-');
  const std::size_t slash = range.find('/');
  FUZZ_CHECK(range.size() > 6 && dash != std::string::npos && slash != std::string::npos &&
             dash < slash);
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  FUZZ_CHECK(PlainDecimal(range.substr(6, dash - 6), first) && first == offset);
  FUZZ_CHECK(PlainDecimal(range.substr(dash + 1, slash - dash - 1), last));
  FUZZ_CHECK(last >= offset && *answer.m_length == last - offset + 1);
  const std::string total = range.substr(slash + 1);
  std::uint64_t totalValue = 0;
  FUZZ_CHECK(total == "*" || (PlainDecimal(total, totalValue) && totalValue == last + 1));
  // ... of the version the target's head came from, as far as the answer shows.
  FUZZ_CHECK(!kept || total == "*" || totalValue == *kept->m_total);
  FUZZ_CHECK(!kept || head.m_etags.size() != 1 || head.m_etags.front() == kept->m_validator);
  return 0;
}
