#include "platform/table_conversion.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/ascii_text.h"
#include "platform/code_page_tables.h"

namespace platform {

namespace {

// One code page, built at compile time from its upper half: the character of every byte, the
// UTF-8 form of each, and the byte of every character it has. 0 stands for "none" beside byte 0
// itself.
class CCodePage {
 public:
  // The UTF-8 form of one byte's character: up to three bytes (all lie in the Basic Multilingual
  // Plane), and a fourth so that a writer can always copy four; no bytes where there is none.
  struct CUtf8Form {
    char m_bytes[4];
    unsigned char m_length;
  };

  explicit constexpr CCodePage(const std::array<char16_t, 128>& upperHalf) {
    for (int byte = 0; byte < 256; ++byte) {
      const char16_t character = byte < 0x80 ? static_cast<char16_t>(byte) : upperHalf[byte - 0x80];
      m_characters[byte] = character;
      if (character == 0 && byte != 0) {
        continue;  // a byte with no character
      }
      m_utf8[byte] = Utf8Form(character);
      unsigned char& block = m_blockOf[character >> 8];
      if (block == 0) {
        if (m_blocksUsed == kBlocks) {
          throw "the characters of a code page span more blocks than the table has";
        }
        block = static_cast<unsigned char>(m_blocksUsed++);
      }
      unsigned char& entry = m_blocks[block][character & 0xFF];
      if (entry == 0) {
        entry = static_cast<unsigned char>(byte);  // of two bytes with one character, the first
      }
    }
  }

  char16_t Character(unsigned char byte) const { return m_characters[byte]; }

  const CUtf8Form& Utf8(unsigned char byte) const { return m_utf8[byte]; }

  // The byte of `character`, 0 when the code page has none (or the character is U+0000).
  unsigned char Byte(char32_t character) const {
    return character < 0x10000 ? m_blocks[m_blockOf[character >> 8]][character & 0xFF] : 0;
  }

 private:
  static constexpr CUtf8Form Utf8Form(char16_t character) {
    if (character < 0x80) {
      return {{static_cast<char>(character)}, 1};
    }
    if (character < 0x800) {
      return {{static_cast<char>(0xC0 | (character >> 6)),
               static_cast<char>(0x80 | (character & 0x3F))},
              2};
    }
    return {{static_cast<char>(0xE0 | (character >> 12)),
             static_cast<char>(0x80 | ((character >> 6) & 0x3F)),
             static_cast<char>(0x80 | (character & 0x3F))},
            3};
  }

  // Characters are found in two steps: the high byte picks a block of 256 (block 0, the one of
  // every high byte that the code page does not use, holds no byte), the low byte the entry.
  static constexpr std::size_t kBlocks = 8;

  std::array<char16_t, 256> m_characters{};
  std::array<CUtf8Form, 256> m_utf8{};
  std::array<unsigned char, 256> m_blockOf{};
  std::array<std::array<unsigned char, 256>, kBlocks> m_blocks{};
  std::size_t m_blocksUsed = 1;
};

constexpr CCodePage kWindows1251(kWindows1251UpperHalf);
constexpr CCodePage kIbm866(kIbm866UpperHalf);

// The code page of a one-byte set; nullptr for any other set.
const CCodePage* CodePageNamed(const char* charset) {
  if (EqualsIgnoringAsciiCase(charset, kAnsiCharset)) {
    return &kWindows1251;
  }
  if (EqualsIgnoringAsciiCase(charset, kOemCharset)) {
    return &kIbm866;
  }
  return nullptr;
}

bool IsUtf8(const char* charset) {
  return EqualsIgnoringAsciiCase(charset, kUtf8Charset);
}

// Writes `character` as UTF-8 at `out`; returns the end of what it wrote.
char* PutUtf8(char* out, char32_t character) {
  if (character < 0x80) {
    *out++ = static_cast<char>(character);
  } else if (character < 0x800) {
    *out++ = static_cast<char>(0xC0 | (character >> 6));
    *out++ = static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (character >> 12));
    *out++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (character & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (character >> 18));
    *out++ = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (character & 0x3F));
  }
  return out;
}

bool Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

enum class Decoded { Character, Invalid, Incomplete };

// The character at the start of `text` as strict UTF-8 reads it (shortest form, no surrogates,
// nothing past U+10FFFF), and how many bytes it takes.
Decoded DecodeUtf8(std::string_view text, char32_t& character, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    character = lead;
    length = 1;
    return Decoded::Character;
  }
  length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0) {
    return Decoded::Invalid;
  }
  // The second byte's range also rules out overlong forms, surrogates and values past U+10FFFF.
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) {
      return Decoded::Incomplete;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (i == 1 ? (byte < low || byte > high) : !Continuation(byte)) {
      return Decoded::Invalid;
    }
  }
  character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    character = (character << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  return Decoded::Character;
}

// How many bytes one "?" stands for after an invalid sequence: those of the character its lead
// byte announces when the continuation bytes are there, else the lead byte alone.
std::size_t InvalidSequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (length > text.size()) {
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!Continuation(static_cast<unsigned char>(text[i]))) {
      return 1;
    }
  }
  return length;
}

// Converts a block of the input at a time straight into the result: each block gets room for
// the most it can become (`bytesPerByte` for each of its bytes, and four more for a character
// that starts in it and ends past it, or a copy of four bytes for a shorter one) and is cut back
// to what it took, so that no more of the result is touched than it needs. `step(at, end,
// write)` converts from `at` up to `end`, moving both cursors; it returns false where the
// conversion stops.
template <typename Step>
std::string ConvertInBlocks(std::string_view text, std::size_t bytesPerByte, Step step) {
  constexpr std::size_t kBlock = 4096;
  std::string out;
  // Room for the longest result at once: a second allocation would copy what is done and hold
  // both blocks at the peak, while room that is never written costs no memory.
  out.reserve(text.size() * bytesPerByte + 4);
  std::size_t at = 0;
  bool going = true;
  while (at < text.size() && going) {
    const std::size_t end = std::min(text.size(), at + kBlock);
    const std::size_t before = out.size();
    out.resize(before + (end - at) * bytesPerByte + 4);
    char* write = out.data() + before;
    going = step(at, end, write);
    out.resize(write - out.data());
  }
  return out;
}

// Copies the run of ASCII at `at` (before `end`), which every set here keeps as it is.
void CopyAscii(std::string_view text, std::size_t& at, std::size_t end, char*& write) {
  std::size_t run = at + 1;
  while (run < end && static_cast<unsigned char>(text[run]) < 0x80) {
    ++run;
  }
  std::memcpy(write, text.data() + at, run - at);
  write += run - at;
  at = run;
}

// One-byte text into UTF-8, the hot path of every listing and script string: a lookup and a
// copy per byte, three bytes at most for each.
std::string OneByteToUtf8(std::string_view text, const CCodePage& from, bool replace) {
  return ConvertInBlocks(text, 3, [&](std::size_t& at, std::size_t end, char*& write) {
    while (at < end) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (byte < 0x80) {
        CopyAscii(text, at, end, write);
        continue;
      }
      const CCodePage::CUtf8Form& form = from.Utf8(byte);
      if (form.m_length != 0) {
        std::memcpy(write, form.m_bytes, sizeof form.m_bytes);
        write += form.m_length;
      } else if (replace) {
        *write++ = '?';
      } else {
        return false;  // a byte with no character
      }
      ++at;
    }
    return true;
  });
}

}  // namespace

std::optional<std::string> ConvertByTable(std::string_view text, const char* fromSet,
                                          const char* toSet, Unconvertible unconvertible) {
  const CCodePage* from = CodePageNamed(fromSet);
  const CCodePage* to = CodePageNamed(toSet);
  if ((!from && !IsUtf8(fromSet)) || (!to && !IsUtf8(toSet))) {
    return std::nullopt;
  }
  const bool replace = unconvertible == Unconvertible::ReplaceWithQuestionMark;
  if (from && !to) {
    return OneByteToUtf8(text, *from, replace);
  }
  // Every other pair never gives more bytes than it takes: a character keeps its UTF-8 length or
  // becomes one byte, and a "?" stands for one byte or more.
  return ConvertInBlocks(text, 1, [&](std::size_t& at, std::size_t end, char*& write) {
    while (at < end) {
      const auto lead = static_cast<unsigned char>(text[at]);
      if (lead < 0x80) {
        CopyAscii(text, at, end, write);
        continue;
      }
      char32_t character = 0;
      std::size_t length = 1;
      bool valid = true;
      if (from) {
        character = from->Character(lead);
        valid = character != 0;
      } else {
        const Decoded decoded = DecodeUtf8(text.substr(at), character, length);
        valid = decoded == Decoded::Character;
        if (decoded == Decoded::Invalid) {
          length = InvalidSequenceLength(text.substr(at));
        } else if (decoded == Decoded::Incomplete) {
          length = text.size() - at;
        }
      }
      // The character is past ASCII, so byte 0 means the target set has none for it.
      const unsigned char byte = valid && to ? to->Byte(character) : 0;
      if (valid && !to) {
        write = PutUtf8(write, character);
      } else if (byte != 0) {
        *write++ = static_cast<char>(byte);
      } else if (replace) {
        *write++ = '?';
      } else {
        return false;
      }
      at += length;
    }
    return true;
  });
}

}  // namespace platform
