#include "common/convert_charset.h"

#include "platform/iconv_descriptor.h"
#include "platform/table_conversion.h"

std::string ConvertCharset(const char* fromSet, std::string_view text, const char* toSet) {
  text = text.substr(0, text.find('\0'));
  if (auto converted =
          platform::ConvertByTable(text, fromSet, toSet, platform::Unconvertible::Stop)) {
    return std::move(*converted);
  }
  auto* descriptor = platform::CIconvDescriptor::ForThisThread(fromSet, toSet);
  if (!descriptor) {
    return {};
  }
  // The output grows piece by piece: a block of four bytes per input byte, which always
  // suffices, would hold up to four times the text for nothing. Conversion stops at the first
  // sequence that is invalid or has no form in the target set.
  std::string converted;
  converted.reserve(text.size());
  char piece[64 * 1024];
  const char* in = text.data();
  std::size_t inLeft = text.size();
  for (;;) {
    char* out = piece;
    std::size_t outLeft = sizeof piece;
    const auto stop = descriptor->Convert(in, inLeft, out, outLeft);
    converted.append(piece, sizeof piece - outLeft);
    if (stop != platform::CIconvDescriptor::Stop::OutputFull) {
      return converted;
    }
  }
}
