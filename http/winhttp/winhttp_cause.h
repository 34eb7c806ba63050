#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "http/http_failure.h"
#include "platform/result.h"

namespace http {

// The cause the HTTP client reports for WinHTTP's error `code` (GetLastError after a WinHTTP
// call): its kind (http_failure.h), with the system's words for the code as the detail (UTF-8),
// or the code's name where the system has no words for it (Wine 8 has none for WinHTTP's own).
platform::CError WinHttpCause(DWORD code);

// A failure the client finds itself (a body shorter than announced, a redirect it will not
// follow), of kind `kind`, with `words` as the detail.
platform::CError ClientCause(HttpFailure kind, std::string_view words);

}  // namespace http
