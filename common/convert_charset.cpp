#include "common/convert_charset.h"

#include "platform/code_page.h"

std::string ConvertCharset(const char* fromSet, std::string_view text, const char* toSet) {
  return platform::ConvertText(text, fromSet, toSet, platform::Unconvertible::StopThere);
}
