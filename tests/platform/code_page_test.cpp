#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(CodePage, ScriptTextReachesWindows1251WithQuestionMarksForWhatItLacks) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string ansi;
  } cases[] = {
      {"Cyrillic", "Мир", "\xCC\xE8\xF0"},
      {"a CJK character",
       "a\xE4\xB8\xAD"
       "b",
       "a?b"},
      {"a character outside the basic plane is one character",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b"},
      {"an invalid byte",
       "a\xFF"
       "b",
       "a?b"},
      {"a sequence cut off at the end", "a\xD0", "a?"},
      {"a zero character ends the text", "ab\0c"s, "ab"},
      {"the euro sign and the dash exist in windows-1251", "€—", "\x88\x97"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Utf8ToAnsi(c.utf8), c.ansi) << c.what;
  }
}

TEST(CodePage, Windows1251ReachesUtf8) {
  EXPECT_EQ(platform::AnsiToUtf8("\xCC\xE8\xF0"), "Мир");
  EXPECT_EQ(platform::AnsiToUtf8("a\x98"
                                 "b"),
            "a?b");
}

TEST(CodePage, OemCodePageIsIbm866) {
  // "сон.txt": its IBM 866 bytes happen to form valid UTF-8.
  std::string son1251 = "\xF1\xEE\xED.txt";
  EXPECT_EQ(platform::AnsiToOem(son1251), "\xE1\xAE\xAD.txt");
  EXPECT_EQ(platform::OemToAnsi("\xE1\xAE\xAD.txt"), son1251);
  EXPECT_EQ(platform::AnsiToOem("\x88"), "?") << "the euro sign has no IBM 866 form";
}

}  // namespace

namespace {

TEST(CodePage, LongTextsConvertWholeAcrossEveryPieceBoundary) {
  // Two-, three- and four-byte characters at every offset, so that some are cut wherever the
  // conversion splits its input; each emoji becomes one "?".
  std::string utf8;
  std::string ansi;
  std::string utf8WithoutEmoji;
  for (int i = 0; i < 300000; ++i) {
    const std::size_t before = utf8.size();
    switch (i % 4) {
      case 0:
        utf8 += "Ж";
        ansi += '\xC6';
        break;
      case 1:
        utf8 += "\xF0\x9F\x98\x80";  // U+1F600
        ansi += '?';
        break;
      case 2:
        utf8 += "€";
        ansi += '\x88';
        break;
      default:
        utf8 += static_cast<char>('a' + i % 26);
        ansi += static_cast<char>('a' + i % 26);
    }
    if (i % 4 != 1) {
      utf8WithoutEmoji += utf8.substr(before);
    }
  }
  EXPECT_TRUE(platform::Utf8ToAnsi(utf8) == ansi);
  std::string ansiWithoutQuestionMarks = ansi;
  std::erase(ansiWithoutQuestionMarks, '?');
  EXPECT_TRUE(platform::AnsiToUtf8(ansiWithoutQuestionMarks) == utf8WithoutEmoji);
  // Two million characters that windows-1251 lacks: took a minute when each replacement cost
  // time in proportion to the text's length.
  std::string emoji;
  for (int i = 0; i < 2000000; ++i) {
    emoji += "\xF0\x9F\x98\x80";
  }
  EXPECT_EQ(platform::Utf8ToAnsi(emoji), std::string(2000000, '?'));
  // A sequence cut off at the very end is one replacement.
  EXPECT_EQ(platform::Utf8ToAnsi(std::string(5000, 'a') + "\xD0"), std::string(5000, 'a') + "?");
}

// The one conversion behind both families: the choice decides only what happens at a character
// that cannot be converted.
TEST(ConvertText, StopsThereOrReplacesAndGoesOn) {
  using platform::Unconvertible;
  const std::string utf8 =
      "a€b\xFF"
      "c";  // "€" exists in windows-1251, 0xFF is no UTF-8
  EXPECT_EQ(platform::ConvertText(utf8, platform::kUtf8Charset, platform::kAnsiCharset,
                                  Unconvertible::StopThere),
            "a\x88"
            "b");
  EXPECT_EQ(platform::ConvertText(utf8, platform::kUtf8Charset, platform::kAnsiCharset,
                                  Unconvertible::ReplaceWithQuestionMark),
            "a\x88"
            "b?c");
  EXPECT_EQ(
      platform::ConvertText("abc", "NO-SUCH-SET", platform::kAnsiCharset, Unconvertible::StopThere),
      "")
      << "an unknown set gives nothing, even for ASCII";
}

}  // namespace
