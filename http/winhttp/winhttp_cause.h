#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "http/http_failure.h"
#include "platform/result.h"

namespace http {

// The cause the HTTP client reports for WinHTTP's error `code` (GetLastError after a WinHTTP
// call): its kind (http_failure.h), with the system's text for the code as the detail, or the
// code's name where the system has no text for it (Wine has none).
platform::CError WinHttpCause(DWORD code);

// A failure the client finds itself (a body shorter than announced, a redirect it will not
// follow), of kind `kind`, with `words` as the detail.
platform::CError ClientCause(HttpFailure kind, std::string_view words);

}  // namespace http
