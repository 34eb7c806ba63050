#include "http/winhttp/winhttp_cause.h"

#include <winhttp.h>

#include "platform/windows/last_error.h"

namespace http {

namespace {

struct CCodeKind {
  DWORD m_code;
  HttpFailure m_kind;
  const char* m_name;
};

constexpr CCodeKind kCodes[] = {
    {ERROR_WINHTTP_NAME_NOT_RESOLVED, HttpFailure::CouldNotResolve,
     "ERROR_WINHTTP_NAME_NOT_RESOLVED"},
    {ERROR_WINHTTP_CANNOT_CONNECT, HttpFailure::CouldNotConnect, "ERROR_WINHTTP_CANNOT_CONNECT"},
    {ERROR_WINHTTP_TIMEOUT, HttpFailure::TimedOut, "ERROR_WINHTTP_TIMEOUT"},
    // A receive time-out set on the request comes back as the socket's own code.
    {WSAETIMEDOUT, HttpFailure::TimedOut, "WSAETIMEDOUT"},
    {ERROR_WINHTTP_SECURE_FAILURE, HttpFailure::CertificateRefused, "ERROR_WINHTTP_SECURE_FAILURE"},
    {ERROR_WINHTTP_SECURE_INVALID_CA, HttpFailure::CertificateRefused,
     "ERROR_WINHTTP_SECURE_INVALID_CA"},
    {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, HttpFailure::CertificateRefused,
     "ERROR_WINHTTP_SECURE_CERT_CN_INVALID"},
    {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, HttpFailure::CertificateRefused,
     "ERROR_WINHTTP_SECURE_CERT_DATE_INVALID"},
    {ERROR_WINHTTP_SECURE_INVALID_CERT, HttpFailure::CertificateRefused,
     "ERROR_WINHTTP_SECURE_INVALID_CERT"},
    {ERROR_WINHTTP_SECURE_CERT_REVOKED, HttpFailure::CertificateRefused,
     "ERROR_WINHTTP_SECURE_CERT_REVOKED"},
    {ERROR_WINHTTP_SECURE_CERT_REV_FAILED, HttpFailure::CertificateRefused,
     "ERROR_WINHTTP_SECURE_CERT_REV_FAILED"},
    {ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE, HttpFailure::CertificateRefused,
     "ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE"},
    // Wine refuses an untrusted certificate with this code alone, and gives no status flags to
    // tell it from a handshake that failed for another reason; an untrusted certificate is by
    // far the likelier cause, so the code counts as a refusal.
    {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, HttpFailure::CertificateRefused,
     "ERROR_WINHTTP_SECURE_CHANNEL_ERROR"},
    {ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, HttpFailure::SecureConnectionFailed,
     "ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED"},
    {ERROR_WINHTTP_CONNECTION_ERROR, HttpFailure::CutShort, "ERROR_WINHTTP_CONNECTION_ERROR"},
    {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, HttpFailure::CutShort,
     "ERROR_WINHTTP_INVALID_SERVER_RESPONSE"},
    {ERROR_WINHTTP_HEADER_SIZE_OVERFLOW, HttpFailure::CutShort,
     "ERROR_WINHTTP_HEADER_SIZE_OVERFLOW"},
    {ERROR_WINHTTP_REDIRECT_FAILED, HttpFailure::TooManyRedirects, "ERROR_WINHTTP_REDIRECT_FAILED"},
    {ERROR_WINHTTP_INVALID_URL, HttpFailure::BadAddress, "ERROR_WINHTTP_INVALID_URL"},
    {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, HttpFailure::BadAddress,
     "ERROR_WINHTTP_UNRECOGNIZED_SCHEME"},
    {ERROR_NOT_ENOUGH_MEMORY, HttpFailure::OutOfMemory, "ERROR_NOT_ENOUGH_MEMORY"},
    {ERROR_OUTOFMEMORY, HttpFailure::OutOfMemory, "ERROR_OUTOFMEMORY"},
    {ERROR_WINHTTP_INTERNAL_ERROR, HttpFailure::Other, "ERROR_WINHTTP_INTERNAL_ERROR"},
};

}  // namespace

platform::CError WinHttpCause(DWORD code) {
  HttpFailure kind = HttpFailure::Other;
  // WinHTTP's codes have their words in winhttp.dll, the socket codes in the system's table.
  std::string words = platform::SystemErrorText(code, GetModuleHandleW(L"winhttp.dll"));
  for (const CCodeKind& entry : kCodes) {
    if (entry.m_code == code) {
      kind = entry.m_kind;
      if (words.empty()) {
        words = entry.m_name;
      }
    }
  }
  if (words.empty()) {
    words = "error";
  }
  return HttpFailureCause(kind, "WinHTTP: " + words + " (" + std::to_string(code) + ")");
}

platform::CError ClientCause(HttpFailure kind, std::string_view words) {
  return HttpFailureCause(kind, "WinHTTP: " + std::string(words));
}

}  // namespace http
