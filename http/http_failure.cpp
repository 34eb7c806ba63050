#include "http/http_failure.h"

#include <cerrno>

namespace http {

namespace {

// One code per kind; the closest errno in meaning, so that a cause read without its detail still
// says roughly what happened.
constexpr struct {
  HttpFailure m_kind;
  int m_code;
} kCodes[] = {
    {HttpFailure::CouldNotResolve, EHOSTUNREACH},
    {HttpFailure::CouldNotConnect, ECONNREFUSED},
    {HttpFailure::TimedOut, ETIMEDOUT},
    {HttpFailure::CertificateRefused, EPERM},
    {HttpFailure::SecureConnectionFailed, EPROTO},
    {HttpFailure::CutShort, ECONNRESET},
    {HttpFailure::TooManyRedirects, ELOOP},
    {HttpFailure::BadAddress, EINVAL},
    {HttpFailure::Unavailable, ENOSYS},
    {HttpFailure::OutOfMemory, ENOMEM},
    {HttpFailure::Other, EIO},
};

}  // namespace

platform::CError HttpFailureCause(HttpFailure kind, std::string detail) {
  int code = EIO;
  for (const auto& entry : kCodes) {
    if (entry.m_kind == kind) {
      code = entry.m_code;
    }
  }
  platform::CError cause = platform::CError::System(code);
  cause.m_detail = std::move(detail);
  return cause;
}

HttpFailure HttpFailureKind(const platform::CError& cause) {
  for (const auto& entry : kCodes) {
    if (cause == platform::CError::System(entry.m_code)) {
      return entry.m_kind;
    }
  }
  return HttpFailure::Other;
}

}  // namespace http
