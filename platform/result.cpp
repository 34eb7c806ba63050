#include "platform/result.h"

#include <curl/curl.h>
#include <openssl/err.h>

#include <cerrno>
#include <cstring>

namespace platform {

CError CError::FromErrno() {
  return System(errno);
}

std::string CError::Describe() const {
  switch (m_source) {
    case Source::System:
      return std::string("system: ") + std::strerror(m_code);
    case Source::Curl:
      return std::string("libcurl: ") + curl_easy_strerror(static_cast<CURLcode>(m_code));
    case Source::Zip:
      switch (m_code) {
        case kZipNotAnArchive:
          return "zip: not an archive";
        case kZipUnsupportedEntry:
          return "zip: entry encrypted or of an unknown method";
        case kZipDamagedEntry:
          return "zip: entry damaged";
        default:
          return "zip: kit status " + std::to_string(m_code);
      }
    case Source::Crypto: {
      char text[256];
      ERR_error_string_n(static_cast<unsigned long>(m_code), text, sizeof text);
      return std::string("libcrypto: ") + text;
    }
  }
  return "unknown";
}

}  // namespace platform
