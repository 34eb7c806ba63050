#pragma once

#include <string>
#include <string_view>

// glibc's iconv as the independent reference for the code-page conversions, which keep their own
// tables: what a conversion of `text` (up to its first zero byte) from `fromSet` to `toSet` gives
// when it stops at the first sequence iconv cannot convert, and when it puts one "?" in its place
// and goes on. The place to go on from is the code pages' rule: after a bad UTF-8 sequence, the
// bytes its lead byte announces when they are all continuation bytes (else the lead byte alone);
// after a sequence cut off by the end, nothing; after a one-byte set's byte, the next byte.
struct CIconvResults {
  std::string m_stopped;
  std::string m_replaced;
};

CIconvResults ConvertWithIconv(std::string_view text, const char* fromSet, const char* toSet);
