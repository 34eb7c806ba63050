#include "platform/table_conversion.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/iconv_descriptor.h"

namespace platform {

namespace {

// One code page: the character of every byte, and the byte of every character it has (all of
// them lie in the Basic Multilingual Plane). 0 stands for "none" beside byte 0 itself.
struct CCodePageTable {
  std::array<char32_t, 256> m_characters{};
  std::array<std::string, 256> m_utf8;  // the UTF-8 form of each byte's character
  std::vector<unsigned char> m_bytes = std::vector<unsigned char>(0x10000, 0);
};

void AppendUtf8(std::string& out, char32_t character) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

std::unique_ptr<CCodePageTable> BuildTable(const char* charset) {
  auto descriptor = CIconvDescriptor::Open(charset, "UTF-32LE");
  if (!descriptor) {
    return nullptr;
  }
  auto table = std::make_unique<CCodePageTable>();
  for (int byte = 1; byte < 256; ++byte) {
    descriptor->Reset();
    const char input = static_cast<char>(byte);
    const char* in = &input;
    std::size_t inLeft = 1;
    char output[8];
    char* out = output;
    std::size_t outLeft = sizeof output;
    if (descriptor->Convert(in, inLeft, out, outLeft) != CIconvDescriptor::Stop::Done ||
        sizeof output - outLeft != 4) {
      continue;  // a byte with no character
    }
    const auto character = static_cast<char32_t>(
        static_cast<unsigned char>(output[0]) | (static_cast<unsigned char>(output[1]) << 8) |
        (static_cast<unsigned char>(output[2]) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(output[3])) << 24));
    table->m_characters[byte] = character;
    AppendUtf8(table->m_utf8[byte], character);
    if (character < 0x10000 && table->m_bytes[character] == 0) {
      table->m_bytes[character] = static_cast<unsigned char>(byte);
    }
  }
  return table;
}

// The table of a one-byte set, built on first use; nullptr for any other set.
const CCodePageTable* TableFor(const char* charset) {
  static const std::unique_ptr<CCodePageTable> windows1251 = BuildTable(kAnsiCharset);
  static const std::unique_ptr<CCodePageTable> ibm866 = BuildTable(kOemCharset);
  if (EqualsIgnoringAsciiCase(charset, kAnsiCharset)) {
    return windows1251.get();
  }
  if (EqualsIgnoringAsciiCase(charset, kOemCharset)) {
    return ibm866.get();
  }
  return nullptr;
}

bool IsUtf8(const char* charset) {
  return EqualsIgnoringAsciiCase(charset, kUtf8Charset);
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

}  // namespace

std::optional<std::string> ConvertByTable(std::string_view text, const char* fromSet,
                                          const char* toSet, Unconvertible unconvertible) {
  const CCodePageTable* from = TableFor(fromSet);
  const CCodePageTable* to = TableFor(toSet);
  if ((!from && !IsUtf8(fromSet)) || (!to && !IsUtf8(toSet))) {
    return std::nullopt;
  }
  const bool replace = unconvertible == Unconvertible::ReplaceWithQuestionMark;
  std::string out;
  out.reserve(text.size());
  // Puts one character into the target set; false when the target has no form for it.
  const auto put = [&](char32_t character) {
    if (!to) {
      AppendUtf8(out, character);
      return true;
    }
    const unsigned char byte = character < 0x10000 ? to->m_bytes[character] : 0;
    if (byte == 0 && character != 0) {
      return false;
    }
    out += static_cast<char>(byte);
    return true;
  };
  // One-byte text into UTF-8 is the hot path of every listing and script string: a lookup and a
  // copy per byte.
  if (from && !to) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      // Both one-byte sets keep ASCII as it is: a run of it is copied whole.
      std::size_t run = at;
      while (run < text.size() && static_cast<unsigned char>(text[run]) - 1u < 0x7Fu) {
        ++run;
      }
      if (run != at) {
        out.append(text, at, run - at);
        at = run - 1;
        continue;
      }
      const std::string& character = from->m_utf8[static_cast<unsigned char>(text[at])];
      if (character.empty() && text[at] != 0) {
        if (!replace) {
          break;
        }
        out += '?';
      } else {
        out += character;
      }
    }
    return out;
  }
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t character = 0;
    std::size_t length = 1;
    bool valid = true;
    if (from) {
      const auto byte = static_cast<unsigned char>(text[at]);
      character = from->m_characters[byte];
      valid = character != 0 || byte == 0;
    } else {
      const Decoded decoded = DecodeUtf8(text.substr(at), character, length);
      valid = decoded == Decoded::Character;
      if (decoded == Decoded::Invalid) {
        length = InvalidSequenceLength(text.substr(at));
      } else if (decoded == Decoded::Incomplete) {
        length = text.size() - at;
      }
    }
    if (!valid || !put(character)) {
      if (!replace) {
        break;
      }
      out += '?';
    }
    at += length;
  }
  return out;
}

}  // namespace platform
