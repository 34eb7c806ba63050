#include "common/convert_charset.h"

#include "platform/iconv_descriptor.h"

std::string ConvertCharset(const char* fromSet, std::string_view text, const char* toSet) {
  text = text.substr(0, text.find('\0'));
  auto* descriptor = platform::CIconvDescriptor::ForThisThread(fromSet, toSet);
  if (!descriptor) {
    return {};
  }
  // windows-1251 never needs more than three UTF-8 bytes per byte, and UTF-8 never yields more
  // windows-1251 bytes than it has, so four bytes per input byte always suffice.
  std::string converted(text.size() * 4, '\0');
  const char* in = text.data();
  std::size_t inLeft = text.size();
  char* out = converted.data();
  std::size_t outLeft = converted.size();
  descriptor->Convert(in, inLeft, out, outLeft);
  converted.resize(converted.size() - outLeft);
  return converted;
}
