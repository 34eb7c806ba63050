#include "http/curl/curl_cause.h"

#include <string>

#include "http/curl/curl_library.h"
#include "http/http_failure.h"

namespace http {

namespace {

HttpFailure KindOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::CouldNotResolve;
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::CouldNotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::TimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ISSUER_ERROR:
      return HttpFailure::CertificateRefused;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
      return HttpFailure::SecureConnectionFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return HttpFailure::CutShort;
    case CURLE_TOO_MANY_REDIRECTS:
      return HttpFailure::TooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return HttpFailure::BadAddress;
    case CURLE_FAILED_INIT:
      return HttpFailure::Unavailable;
    case CURLE_OUT_OF_MEMORY:
      return HttpFailure::OutOfMemory;
    default:
      return HttpFailure::Other;
  }
}

}  // namespace

platform::CError CurlCause(CURLcode code) {
  const CCurlLibrary* curl = LoadCurlLibrary();
  return HttpFailureCause(
      KindOf(code), std::string("libcurl: ") + (curl != nullptr ? curl->m_easyStrerror(code)
                                                                : "code " + std::to_string(code)));
}

}  // namespace http
