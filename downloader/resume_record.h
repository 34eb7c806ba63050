#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/result.h"

// What a partial target keeps about the answer its bytes came from, so that a later run resumes
// only the same version of the file: the answer's validator, which the resumed request sends
// back as If-Range, and the file's total as that answer gave it. Kept as the target's own note
// (platform/file_note.h), so that reports and task files stay as they are; a partial target
// without one is never resumed (its head might belong to any version of the file).
struct CResumeRecord {
  std::string m_validator;
  std::optional<std::uint64_t> m_total;

  bool operator==(const CResumeRecord&) const = default;
};

// The validator an answer offers for If-Range: its strong ETag, else its Last-Modified date;
// nullopt when it has neither (a weak ETag cannot guard a range).
std::optional<std::string> AnswerValidator(const std::vector<std::string>& etags,
                                           const std::vector<std::string>& lastModified);

// Whether a validator is an ETag (else it is a date).
bool IsEntityTag(const std::string& validator);

// The target's record; nullopt when it has none or one this build cannot parse; the cause when
// its note cannot be read.
platform::CResult<std::optional<CResumeRecord>> ReadResumeRecord(const platform::CFile& target);
platform::CResult<void> KeepResumeRecord(const platform::CFile& target,
                                         const CResumeRecord& record);
// The target keeps no record afterwards.
platform::CResult<void> ForgetResumeRecord(const platform::CFile& target);
