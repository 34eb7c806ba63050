#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

// The response head's text at the edge of WinHTTP, whose interface is UTF-16 throughout (the
// programs' windows-1251 text goes through platform/windows/utf16_text.h).
namespace http {

// The bytes of a response head that WinHTTP widened to UTF-16 by the code page `codePage` (the
// ANSI code page of the machine it runs on), narrowed by the same code page with the flags that
// code page takes: Windows refuses WC_NO_BEST_FIT_CHARS for UTF-8 (65001) and for the code pages
// that take no flag, where a call with it fails and would leave the head empty. The head's
// ASCII (status line, field names, the values the clients decide on) comes back whatever the
// code page; a reason phrase past ASCII comes back as the server sent it where the code page
// holds its bytes. The failure, with the system's cause, when the conversion fails.
platform::CResult<std::string> BytesFromHeadText(std::wstring_view head, unsigned codePage);

}  // namespace http
