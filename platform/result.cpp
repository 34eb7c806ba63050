#include "platform/result.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/crypto_library.h"

namespace platform {

CError CError::FromErrno(const char* operation, std::string subject) {
  return System(errno, operation, std::move(subject));
}

namespace {

// The failing library's words for the cause, prefixed with its name.
std::string LibraryText(const CError& error) {
  switch (error.m_source) {
    case CError::Source::System:
      return std::strerror(error.m_code);
    case CError::Source::Curl:
      return std::string("libcurl: ") + (error.m_libraryText != nullptr
                                             ? error.m_libraryText
                                             : "code " + std::to_string(error.m_code));
    case CError::Source::Crypto: {
      // Such an error comes from the library, so it has been loaded.
      char text[256];
      LoadCryptoLibrary()->m_errorString(static_cast<unsigned long>(error.m_code), text,
                                         sizeof text);
      return std::string("libcrypto: ") + text;
    }
  }
  return "unknown";
}

}  // namespace

std::string CError::Describe() const {
  if (m_operation == nullptr) {
    return m_source == Source::System ? "system: " + LibraryText(*this) : LibraryText(*this);
  }
  std::string described = m_operation;
  if (!m_subject.empty()) {
    described += " \"" + m_subject + "\"";
  }
  return described + ": " + LibraryText(*this);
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
