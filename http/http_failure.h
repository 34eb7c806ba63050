#pragma once

#include <string>

#include "platform/result.h"

// What went wrong with a request, whatever library carried it. Each kind is a neutral code of
// platform::CError (an errno value), so that callers compare causes without knowing the library;
// the library's own words travel in the cause's detail, for the log.
namespace http {

enum class HttpFailure {
  CouldNotResolve,         // the host's name (or the proxy's) has no address
  CouldNotConnect,         // no connection to the server or the proxy
  TimedOut,                // the connect time-out or the stall time-out passed
  CertificateRefused,      // the server's certificate is not trusted for its name
  SecureConnectionFailed,  // the TLS handshake failed for another reason
  CutShort,                // the connection failed or closed before the answer was complete
  TooManyRedirects,
  BadAddress,   // a URL or protocol the client does not take
  Unavailable,  // the HTTP library cannot be loaded or set up
  OutOfMemory,
  Other,
};

// The cause of a failure of kind `kind`, with the library's words (`detail`, for the log).
platform::CError HttpFailureCause(HttpFailure kind, std::string detail = {});

// The kind of a failure the HTTP client reported; Other for a cause of no kind above.
HttpFailure HttpFailureKind(const platform::CError& cause);

}  // namespace http
