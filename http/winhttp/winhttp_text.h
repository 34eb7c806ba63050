#pragma once

#include <string>
#include <string_view>

// The text conversions at the edge of WinHTTP, whose interface is UTF-16 throughout.
namespace http {

// windows-1251 text (a host name, a header line) as UTF-16, by the programs' own code page.
std::wstring WideFromAnsi(std::string_view ansi);
// The system's UTF-16 words as windows-1251 text.
std::string AnsiFromWide(std::wstring_view wide);

// The bytes of a response's head as the server sent them. WinHTTP widens the head by the ANSI
// code page, one character per byte, so narrowing by the same code page gives the bytes back
// (a reason phrase is bytes, not text: it is passed on as it came).
std::string BytesFromHeadText(std::wstring_view head);

}  // namespace http
