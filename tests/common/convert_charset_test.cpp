#include "common/convert_charset.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

struct Case {
  const char* what;
  const char* from;
  std::string text;
  const char* to;
  std::string expected;
};

const Case kCases[] = {
    {"Cyrillic to UTF-8", kCharsetWindows1251, "\xCF\xF0\xE8\xE2\xE5\xF2", kCharsetUtf8, "Привет"},
    {"Cyrillic from UTF-8", kCharsetUtf8, "Привет", kCharsetWindows1251,
     "\xCF\xF0\xE8\xE2\xE5\xF2"},
    {"ASCII is unchanged", kCharsetUtf8, "a=1\r\nb", kCharsetWindows1251, "a=1\r\nb"},
    {"empty text", kCharsetUtf8, "", kCharsetWindows1251, ""},
    {"a byte-order mark has no windows-1251 form", kCharsetUtf8, "\xEF\xBB\xBFtext",
     kCharsetWindows1251, ""},
    {"invalid UTF-8 in the middle stops the conversion", kCharsetUtf8,
     "ab\xFF"
     "cd",
     kCharsetWindows1251, "ab"},
    {"a sequence cut off at the end", kCharsetUtf8, "ab\xD0", kCharsetWindows1251, "ab"},
    {"a character windows-1251 lacks", kCharsetUtf8,
     "ab\xE4\xB8\xAD"
     "cd",
     kCharsetWindows1251, "ab"},
    {"a zero byte ends the text", kCharsetUtf8, "ab\0cd"s, kCharsetWindows1251, "ab"},
    {"the byte windows-1251 leaves unassigned", kCharsetWindows1251,
     "ab\x98"
     "cd",
     kCharsetUtf8, "ab"},
    {"every other upper byte of windows-1251 converts", kCharsetWindows1251, "\x80\x97\x99\xFF",
     kCharsetUtf8, "\xD0\x82\xE2\x80\x94\xE2\x84\xA2\xD1\x8F"},
    {"an unknown character set", "no-such-set", "abc", kCharsetUtf8, ""},
    {"a set other than the code pages", kCharsetUtf8, "abc", "ISO-8859-5", ""},
    {"set names are case-blind", "WINDOWS-1251", "\xCC\xE8\xF0", "utf-8", "Мир"},
    {"the OEM code page", "ibm866", "\x8C\xA8\xE0", kCharsetWindows1251, "\xCC\xE8\xF0"},
};

TEST(ConvertCharset, ConvertsStrictlyAndStopsAtTheFirstUnconvertibleSequence) {
  for (const auto& c : kCases) {
    EXPECT_EQ(ConvertCharset(c.from, c.text, c.to), c.expected) << c.what;
  }
}

TEST(ConvertCharset, RoundTripsEveryAssignedWindows1251Byte) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != 0x98) {
      all += static_cast<char>(byte);
    }
  }
  std::string utf8 = ConvertCharset(kCharsetWindows1251, all, kCharsetUtf8);
  EXPECT_EQ(ConvertCharset(kCharsetUtf8, utf8, kCharsetWindows1251), all);
}

// A conversion stopped in the middle of a sequence leaves nothing behind for the next one.
TEST(ConvertCharset, EveryConversionStartsAfresh) {
  EXPECT_EQ(ConvertCharset(kCharsetUtf8, "ab\xD0", kCharsetWindows1251), "ab");
  EXPECT_EQ(ConvertCharset(kCharsetUtf8, "\xB0", kCharsetWindows1251), "");
}

TEST(ConvertCharset, ThreadsConvertAtTheSameTime) {
  const std::string ansi = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
  const std::string utf8 = "Привет, мир";
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        wrong[t] += ConvertCharset(kCharsetWindows1251, ansi, kCharsetUtf8) != utf8;
        wrong[t] += ConvertCharset(kCharsetUtf8, utf8, kCharsetWindows1251) != ansi;
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
