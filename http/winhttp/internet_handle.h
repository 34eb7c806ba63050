#pragma once

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <type_traits>

namespace http {

struct CInternetHandleCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};

// A WinHTTP session, connection or request handle, closed when it goes. Closing a session or
// connection while a request made from it is open is allowed: WinHTTP keeps what the request
// needs until the request is closed.
using CInternetHandle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, CInternetHandleCloser>;

}  // namespace http
