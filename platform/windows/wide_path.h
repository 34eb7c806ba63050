#pragma once

#include <string>
#include <string_view>

// The UTF-16 text of the …W calls beside the program's own forms: windows-1251 inside the
// programs, UTF-8 for OS paths (see file_system.h).
namespace platform {

// The UTF-16 form of the OS path `osPath` (UTF-8) for a …W call. A long one is made absolute
// with the \\?\ prefix, which lifts the limit of MAX_PATH characters.
std::wstring WidePath(std::string_view osPath);

// windows-1251 text in UTF-16 and back, by the programs' own table (code_page_tables.h), never
// by the machine's code page; "?" for what either side lacks.
std::wstring AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::wstring_view utf16);

}  // namespace platform
