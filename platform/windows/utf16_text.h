#pragma once

#include <string>
#include <string_view>

// UTF-8 <-> UTF-16, the forms of text that Linux-facing code and the …W calls take. Invalid
// sequences become U+FFFD. (Paths are windows-1251 and convert through platform/code_page.h.)
namespace platform {

std::wstring Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::wstring_view utf16);

}  // namespace platform
