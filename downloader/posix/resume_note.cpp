#include "downloader/resume_note.h"

#include "platform/extended_attribute.h"

// The note is an extended attribute of the target: it goes with the file and nothing else.

namespace {

constexpr const char* kAttributeName = "user.kestrane.resume";

}  // namespace

platform::CResult<std::optional<std::string>> ReadResumeNote(const platform::CFile& target) {
  return platform::ReadExtendedAttribute(target, kAttributeName);
}

platform::CResult<void> WriteResumeNote(const platform::CFile& target, std::string_view note) {
  return platform::WriteExtendedAttribute(target, kAttributeName, note);
}

platform::CResult<void> RemoveResumeNote(const platform::CFile& target) {
  return platform::RemoveExtendedAttribute(target, kAttributeName);
}
