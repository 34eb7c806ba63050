#pragma once

#include <curl/curl.h>

#include "platform/result.h"

namespace http {

// The cause the HTTP client reports for libcurl's `code`: its kind (http_failure.h), with
// libcurl's words for the code as the detail.
platform::CError CurlCause(CURLcode code);

}  // namespace http
