#include "platform/result.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

CError CError::FromErrno(const char* operation, std::string subject) {
  return System(errno, operation, std::move(subject));
}

namespace {

// The words for the cause's code.
std::string CodeText(const CError& error) {
  switch (error.m_source) {
    case CError::Source::System:
      return std::strerror(error.m_code);
    case CError::Source::Zip:
      switch (error.m_code) {
        case kZipNotAnArchive:
          return "zip: not an archive";
        case kZipUnsupportedEntry:
          return "zip: entry encrypted or of an unknown method";
        case kZipDamagedEntry:
          return "zip: entry damaged";
        default:
          return "zip: kit status " + std::to_string(error.m_code);
      }
  }
  return "unknown";
}

}  // namespace

std::string CError::Describe() const {
  const std::string words = m_detail.empty() ? CodeText(*this) : m_detail;
  if (m_operation == nullptr) {
    return m_source == Source::System && m_detail.empty() ? "system: " + words : words;
  }
  std::string described = m_operation;
  if (!m_subject.empty()) {
    described += " \"" + m_subject + "\"";
  }
  return described + ": " + words;
}

void AbortOnMissingValue(const CError& error) {
  std::fprintf(stderr, "the value of a failed result was read: %s\n", error.Describe().c_str());
  std::abort();
}

void AbortOnMissingValue() {
  std::fprintf(stderr, "the value of a failed result was read\n");
  std::abort();
}

}  // namespace platform
