#pragma once

#include <string>
#include <string_view>

// The UTF-16 text of the …W calls beside the program's own forms: windows-1251 inside the
// programs, UTF-8 for OS paths (file_system.h) and for what the system says (result.h). The
// program's text reaches a …W call through these, one converter for each pair of forms.
namespace platform {

// UTF-8 <-> UTF-16. Invalid sequences become U+FFFD.
std::wstring Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::wstring_view utf16);

// windows-1251 text in UTF-16 and back, by the programs' own table (code_page_tables.h), never
// by the machine's code page, which need not be 1251; "?" for what either side lacks. The narrow
// text ends at its first zero byte.
std::wstring AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::wstring_view utf16);

}  // namespace platform
