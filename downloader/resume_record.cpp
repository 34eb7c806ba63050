#include "downloader/resume_record.h"

#include <charconv>
#include <string_view>

#include "platform/file_note.h"

// The target's note holds the total in decimal (empty when the answer gave none), a line feed,
// then the validator as the server sent it.

namespace {

constexpr std::string_view kNoteName = "resume";

}  // namespace

bool IsEntityTag(const std::string& validator) {
  return !validator.empty() && validator.front() == '"';
}

std::optional<std::string> AnswerValidator(const std::vector<std::string>& etags,
                                           const std::vector<std::string>& lastModified) {
  // Only a single, strong tag: "W/..." is weak, and two fields leave it open which one holds.
  if (etags.size() == 1 && IsEntityTag(etags.front()) && etags.front().size() >= 2 &&
      etags.front().back() == '"') {
    return etags.front();
  }
  if (lastModified.size() == 1 && !lastModified.front().empty()) {
    return lastModified.front();
  }
  return std::nullopt;
}

platform::CResult<std::optional<CResumeRecord>> ReadResumeRecord(const platform::CFile& target) {
  auto value = platform::ReadFileNote(target, kNoteName);
  if (!value) {
    return value.error();
  }
  const std::optional<CResumeRecord> none;
  if (!*value) {
    return none;
  }
  std::string_view text = **value;
  const std::size_t lineEnd = text.find('\n');
  if (lineEnd == std::string_view::npos || lineEnd + 1 == text.size()) {
    return none;
  }
  CResumeRecord record;
  const std::string_view total = text.substr(0, lineEnd);
  if (!total.empty()) {
    std::uint64_t parsed = 0;
    auto [end, error] = std::from_chars(total.data(), total.data() + total.size(), parsed);
    if (error != std::errc() || end != total.data() + total.size()) {
      return none;
    }
    record.m_total = parsed;
  }
  record.m_validator = std::string(text.substr(lineEnd + 1));
  return std::optional<CResumeRecord>(std::move(record));
}

platform::CResult<void> KeepResumeRecord(const platform::CFile& target,
                                         const CResumeRecord& record) {
  std::string value = record.m_total ? std::to_string(*record.m_total) : std::string();
  value += '\n';
  value += record.m_validator;
  return platform::WriteFileNote(target, kNoteName, value);
}

platform::CResult<void> ForgetResumeRecord(const platform::CFile& target) {
  return platform::RemoveFileNote(target, kNoteName);
}
