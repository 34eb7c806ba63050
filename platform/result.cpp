#include "platform/result.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

CError CError::FromErrno(const char* operation, std::string subject) {
  return System(errno, operation, std::move(subject));
}

std::string CError::Describe() const {
  const std::string words = m_detail.empty() ? std::strerror(m_code) : m_detail;
  if (m_operation == nullptr) {
    return m_detail.empty() ? "system: " + words : words;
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
