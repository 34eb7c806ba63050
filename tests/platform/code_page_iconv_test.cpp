// The code-page conversions against glibc's iconv, which the tables were taken from: every byte
// of both code pages, every code point, and malformed UTF-8 of every shape.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "tests/support/iconv_reference.h"

namespace {

using platform::Unconvertible;

// Code points as UTF-8 would write them, surrogates included (which UTF-8 forbids).
std::string EncodeLoosely(char32_t character) {
  std::string out;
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
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
    hex += ' ';
  }
  return hex;
}

// Compares both ways of meeting an unconvertible sequence on `text`; counts the mismatches and
// reports the first few.
class CComparison {
 public:
  CComparison(const char* fromSet, const char* toSet) : m_fromSet(fromSet), m_toSet(toSet) {}

  void Check(const std::string& text) {
    const CIconvResults expected = ConvertWithIconv(text, m_fromSet, m_toSet);
    const std::string stopped =
        platform::ConvertText(text, m_fromSet, m_toSet, Unconvertible::StopThere);
    const std::string replaced =
        platform::ConvertText(text, m_fromSet, m_toSet, Unconvertible::ReplaceWithQuestionMark);
    if (stopped != expected.m_stopped || replaced != expected.m_replaced) {
      if (++m_mismatches <= 5) {
        ADD_FAILURE() << m_fromSet << " to " << m_toSet << " of " << Hex(text) << "\n  stopped "
                      << Hex(stopped) << "(iconv " << Hex(expected.m_stopped) << ")\n  replaced "
                      << Hex(replaced) << "(iconv " << Hex(expected.m_replaced) << ")";
      }
    }
    ++m_checked;
  }

  ~CComparison() {
    EXPECT_EQ(m_mismatches, 0) << "of " << m_checked << " texts, " << m_fromSet << " to "
                               << m_toSet;
  }

 private:
  const char* m_fromSet;
  const char* m_toSet;
  long m_checked = 0;
  long m_mismatches = 0;
};

const char* const kCodePages[] = {platform::kAnsiCharset, platform::kOemCharset};

TEST(CodePageTables, EveryByteOfBothCodePagesConvertsAsIconvHasIt) {
  for (const char* from : kCodePages) {
    for (const char* to : {platform::kUtf8Charset, platform::kAnsiCharset, platform::kOemCharset}) {
      if (from == to) {
        continue;
      }
      CComparison comparison(from, to);
      for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        for (const std::string& text : {std::string{c}, std::string{'a', c, 'b'}, std::string{c, c},
                                        std::string{c, '\x98'}}) {
          comparison.Check(text);
        }
      }
    }
  }
}

// Every code point between two letters, the surrogates (which no UTF-8 text may hold) included.
TEST(CodePageTables, EveryCodePointReachesBothCodePagesAsIconvHasIt) {
  for (const char* to : kCodePages) {
    CComparison comparison(platform::kUtf8Charset, to);
    for (char32_t character = 0; character <= 0x10FFFF; ++character) {
      comparison.Check("a" + EncodeLoosely(character) + "b");
    }
  }
}

// Every lead byte with every second byte, then third and fourth bytes from each class that UTF-8
// tells apart (and the text's end at each place): overlong forms, surrogates, values past
// U+10FFFF, stray continuation bytes and sequences cut off in the middle or by the end.
TEST(CodePageTables, MalformedUtf8StopsAndIsReplacedAsIconvHasIt) {
  const std::vector<int> kClasses = {-1,   0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                     0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED,
                                     0xEF, 0xF0, 0xF4, 0xF5, 0xFF};  // -1: the text ends
  for (const char* to : kCodePages) {
    CComparison comparison(platform::kUtf8Charset, to);
    for (int first = 0; first < 256; ++first) {
      for (int second = -1; second < 256; ++second) {
        std::string text{static_cast<char>(first)};
        if (second < 0) {
          comparison.Check(text);
          continue;
        }
        text += static_cast<char>(second);
        for (int third : kClasses) {
          if (third < 0) {
            comparison.Check(text);
            continue;
          }
          const std::string three = text + static_cast<char>(third);
          // A fourth byte matters only after a four-byte lead.
          for (int fourth : first >= 0xF0 ? kClasses : std::vector<int>{-1, 0x41}) {
            comparison.Check(fourth < 0 ? three : three + static_cast<char>(fourth));
          }
        }
      }
    }
  }
}

// Texts strung together from pieces, so that what one piece leaves behind meets the next.
TEST(CodePageTables, MixedTextsConvertAsIconvHasThem) {
  // The first four are characters that both code pages have.
  const char* const kPieces[] = {"a",
                                 "Ж",
                                 "№",
                                 "\xC2\xA0",
                                 "€",
                                 "\xF0\x9F\x98\x80",
                                 "\xE4\xB8\xAD",
                                 "\xFF",
                                 "\x80",
                                 "\xC0\x80",
                                 "\xE0\x80\x80",
                                 "\xED\xA0\x80",
                                 "\xF4\x90\x80\x80",
                                 "\xD0",
                                 "\xE2\x84",
                                 "\xF0\x9F\x98",
                                 "\x98",
                                 "\xA4",
                                 "\xB9",
                                 "\r\n",
                                 "\xEF\xBB\xBF"};
  constexpr std::size_t kCount = std::size(kPieces);
  std::mt19937 random(26);
  const auto piece = [&](std::size_t first, std::size_t count) {
    return kPieces[first + random() % count];
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int p = static_cast<int>(random() % 12); p > 0; --p) {
      text += piece(0, kCount);
    }
    texts.push_back(text);
  }
  // Long texts, which the conversion goes through in parts: pieces of every kind at every
  // offset, and texts that convert whole but for one piece somewhere far into them.
  for (int i = 0; i < 20; ++i) {
    std::string text;
    std::string convertible;
    const int unconvertibleAt = static_cast<int>(random() % 5000);
    for (int p = 0; p < 5000; ++p) {
      text += piece(0, kCount);
      convertible += p == unconvertibleAt ? piece(4, kCount - 4) : piece(0, 4);
    }
    texts.push_back(text);
    texts.push_back(convertible);
  }
  for (const char* from : {platform::kUtf8Charset, platform::kAnsiCharset, platform::kOemCharset}) {
    for (const char* to : {platform::kUtf8Charset, platform::kAnsiCharset, platform::kOemCharset}) {
      if (from == to) {
        continue;
      }
      CComparison comparison(from, to);
      for (const std::string& text : texts) {
        comparison.Check(text);
      }
    }
  }
}

}  // namespace
