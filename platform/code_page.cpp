#include "platform/code_page.h"

#include <algorithm>
#include <cstring>

#include "platform/iconv_descriptor.h"
#include "platform/narrow_string.h"

namespace platform {

namespace {

// Bytes that one character takes in UTF-8 judging by its lead byte, or 1 for a byte that cannot
// start a character (it is then replaced on its own).
std::size_t Utf8SequenceLength(const char* at, std::size_t left) {
  const auto lead = static_cast<unsigned char>(*at);
  std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (length > left) {
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(at[i]) & 0xC0) != 0x80) {
      return 1;
    }
  }
  return length;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string ConvertText(std::string_view text, const char* fromSet, const char* toSet,
                        Unconvertible unconvertible) {
  text = NarrowString(text);
  // ASCII is the same in the sets of the code-page conversions; skipping iconv for it keeps
  // listings of large folders cheap. A strict conversion may name any set, and an unknown one
  // must still give the empty text.
  if (unconvertible == Unconvertible::ReplaceWithQuestionMark && IsAscii(text)) {
    return std::string(text);
  }
  std::string result;
  auto* descriptor = CIconvDescriptor::ForThisThread(fromSet, toSet);
  if (!descriptor) {
    return result;
  }
  const bool fromUtf8 = std::strcmp(fromSet, kUtf8Charset) == 0;
  // windows-1251 and IBM 866 never need more than three UTF-8 bytes per byte, UTF-8 never yields
  // more single-byte characters than it has bytes, and a replacement is one byte for at least
  // one: four bytes per input byte always suffice.
  result.resize(text.size() * 4);
  const char* in = text.data();
  std::size_t inLeft = text.size();
  char* out = result.data();
  std::size_t outLeft = result.size();
  while (inLeft > 0) {
    auto stop = descriptor->Convert(in, inLeft, out, outLeft);
    if (stop == CIconvDescriptor::Stop::Done || stop == CIconvDescriptor::Stop::OutputFull ||
        unconvertible == Unconvertible::StopThere) {
      break;
    }
    std::size_t skipped = fromUtf8 ? Utf8SequenceLength(in, inLeft) : 1;
    if (stop == CIconvDescriptor::Stop::IncompleteSequence) {
      skipped = inLeft;
    }
    in += skipped;
    inLeft -= skipped;
    *out++ = '?';
    --outLeft;
  }
  result.resize(result.size() - outLeft);
  return result;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  return ConvertText(utf8, kUtf8Charset, kAnsiCharset, Unconvertible::ReplaceWithQuestionMark);
}

std::string AnsiToUtf8(std::string_view ansi) {
  return ConvertText(ansi, kAnsiCharset, kUtf8Charset, Unconvertible::ReplaceWithQuestionMark);
}

std::string AnsiToOem(std::string_view ansi) {
  return ConvertText(ansi, kAnsiCharset, kOemCharset, Unconvertible::ReplaceWithQuestionMark);
}

std::string OemToAnsi(std::string_view oem) {
  return ConvertText(oem, kOemCharset, kAnsiCharset, Unconvertible::ReplaceWithQuestionMark);
}

}  // namespace platform
