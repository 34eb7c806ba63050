#include "platform/code_page.h"

#include <algorithm>
#include <cstring>

#include "platform/iconv_descriptor.h"
#include "platform/narrow_string.h"
#include "platform/table_conversion.h"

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

// Converts `text` with iconv a short window at a time, replacing or stopping at what cannot be
// converted (only the sets that ConvertByTable does not cover come here). Works around glibc's
// iconv (2.36, Debian 12): the time it takes to report a character that the target set lacks
// grows with the input the call was given, up to some tens of KiB. Measured on Debian 12 with
// UTF-8 emoji to windows-1251 through iconv alone: one replacement costs about 2 µs in a 1 KiB
// call, 8 µs in a 4 KiB one and 125 µs in a 256 KiB one. The windows change no result; plain
// calls over the whole text can take their place once a glibc release shows the same cost per
// replacement in one call as in windows.
std::string ConvertInShortWindows(CIconvDescriptor& descriptor, std::string_view text,
                                  bool fromUtf8, Unconvertible unconvertible) {
  std::string result;
  constexpr std::size_t kWindow = 4096;
  // windows-1251 and IBM 866 never need more than three UTF-8 bytes per byte, UTF-8 never yields
  // more single-byte characters than it has bytes, and a replacement is one byte for at least
  // one: four bytes per input byte always suffice. Other sets fill the piece and go on.
  char piece[kWindow * 4];
  result.reserve(text.size());
  const char* in = text.data();
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    const std::size_t window = std::min(inLeft, kWindow);
    std::size_t windowLeft = window;
    char* out = piece;
    std::size_t outLeft = sizeof piece;
    const auto stop = descriptor.Convert(in, windowLeft, out, outLeft);
    result.append(piece, sizeof piece - outLeft);
    inLeft -= window - windowLeft;
    if (stop == CIconvDescriptor::Stop::Done || stop == CIconvDescriptor::Stop::OutputFull) {
      continue;  // the rest of the window, if any, goes with the next call
    }
    if (stop == CIconvDescriptor::Stop::IncompleteSequence && windowLeft < inLeft) {
      continue;  // a character cut by the window's end: the next window starts with it
    }
    if (unconvertible == Unconvertible::StopThere) {
      break;
    }
    std::size_t skipped = fromUtf8 ? Utf8SequenceLength(in, inLeft) : 1;
    if (stop == CIconvDescriptor::Stop::IncompleteSequence) {
      skipped = inLeft;
    }
    in += skipped;
    inLeft -= skipped;
    result += '?';
  }
  return result;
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
  if (auto converted = ConvertByTable(text, fromSet, toSet, unconvertible)) {
    return std::move(*converted);
  }
  auto* descriptor = CIconvDescriptor::ForThisThread(fromSet, toSet);
  if (!descriptor) {
    return {};
  }
  return ConvertInShortWindows(*descriptor, text, std::strcmp(fromSet, kUtf8Charset) == 0,
                               unconvertible);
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
