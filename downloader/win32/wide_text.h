#pragma once

#include <string>
#include <string_view>

// Text between the program (windows-1251 inside, UTF-8 from the system's command line) and the
// system's UTF-16 calls. Never through the ANSI code page, which need not be 1251.

// windows-1251 text as UTF-16.
std::wstring AnsiToWide(std::string_view ansi);
// UTF-16 text as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string WideToUtf8(std::wstring_view wide);
