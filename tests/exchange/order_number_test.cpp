#include "exchange/order_number.h"

#include <gtest/gtest.h>

#include <random>

namespace {

platform::CLocalTime Date(int year, int month, int day) {
  return {year, month, day, 12, 0, 0};
}

TEST(OrderNumber, WorkedExampleWithTheClock) {
  auto number = GetOrderNumberOn(Date(2013, 5, 7), 12345, 1, 5, "TRS");
  ASSERT_TRUE(number);
  EXPECT_EQ(*number, "1529576412535599161");
  EXPECT_EQ(GetDecodeOrderNumber(*number), "20130507-TRS37-200-012345");
}

TEST(OrderNumber, WorkedExamplesWithADateText) {
  EXPECT_EQ(GetOrderNumberExt("25.12.2019", 33554431, 7, 31, "ZZZ"), "8993125328570286079");
  EXPECT_EQ(GetDecodeOrderNumber("8993125328570286079"), "20191225-ZZZ255-533-554431");
  EXPECT_EQ(GetOrderNumberExt("01.02.2024", 1000, 2, 3, "ABC"), "-4463556476790635544");
  EXPECT_EQ(GetDecodeOrderNumber("-4463556476790635544"), "20240201-ABC67-600-001000");
}

TEST(OrderNumber, CheckValueWeighsTheBytesAndSkipsItsOwnBits) {
  // The bytes of the first worked example before its check is set: 39 30 00 A6 A4 25 38 15.
  const std::int64_t value = 0x153825A4A6003039;
  EXPECT_EQ(OrderCheckValue(value), 2);
  for (std::int64_t check = 0; check < 8; ++check) {
    EXPECT_EQ(OrderCheckValue(value | (check << 48)), 2);
  }
  EXPECT_EQ(OrderCheckValue(0), 0);
  EXPECT_EQ(OrderCheckValue(1), 0);                     // 8 * 1
  EXPECT_EQ(OrderCheckValue(std::int64_t{1} << 8), 7);  // 7 * 1
  EXPECT_EQ(OrderCheckValue(-1),
            (8 * 255 + 7 * 255 + 6 * 255 + 5 * 255 + 4 * 255 + 3 * 255 + 2 * 0xF8 + 255) % 8);
}

TEST(OrderNumber, DateTextsPackAlike) {
  const std::string expected = "8993125328570286079";
  for (const char* date : {"25.12.2019", "25..12.2019", ".25.12.2019.", "25.12.2019.7",
                           " 25. +12.2019abc", "25.12.2019\0.1"}) {
    EXPECT_EQ(GetOrderNumberExt(date, 33554431, 7, 31, "ZZZ"), expected) << date;
  }
}

TEST(OrderNumber, ShortLettersOrDateAreInvalid) {
  EXPECT_FALSE(GetOrderNumberExt("25.12", 1, 0, 0, "ABC"));
  EXPECT_FALSE(GetOrderNumberExt("...", 1, 0, 0, "ABC"));
  EXPECT_FALSE(GetOrderNumberExt("", 1, 0, 0, "ABC"));
  EXPECT_FALSE(GetOrderNumberExt("25.12.2019", 1, 0, 0, "A"));
  EXPECT_FALSE(GetOrderNumberOn(Date(2013, 5, 7), 1, 0, 0, ""));
  EXPECT_FALSE(GetOrderNumberOn(Date(2013, 5, 7), 1, 0, 0, std::string("A\0B", 3)));
  EXPECT_FALSE(GetOrderNumber(1, 0, 0, "Z"));
}

struct DecodedCase {
  const char* date;
  std::int32_t serial, subcodeHigh, subcodeLow;
  const char* letters;
  const char* decodedWithoutCheck;  // the check digit is replaced by '#'
  int spilledCheckBits = 0;         // check bits that a spilling field sets itself
};

// Out-of-range fields spill into their neighbours instead of being refused.
const DecodedCase kSpillCases[] = {
    {"7.5.2028", 12345, 1, 5, "TRS", "20120507-TRS37-#00-012345"},   // offset 16 is lost
    {"7.5.2011", 12345, 1, 5, "TRS", "20270507-TRS37-#00-012345"},   // -1 fills bits 60-63
    {"7.5.0", 12345, 1, 5, "TRS", "20120507-TRS37-#00-012345"},      // no year
    {"7.5.year", 12345, 1, 5, "TRS", "20120507-TRS37-#00-012345"},   // no digits: no year
    {"7.5.2013", 12345, 1, 5, "AB", "20130507-A@@37-#00-012345"},    // third letter is code 0
    {"7.5.2013", 12345, 1, 5, "ABCD", "20130507-ABC37-#00-012345"},  // fourth ignored
    {"7.5.2013", 12345, 0, 4, "abc", "20130507-BCC5-#00-012345"},    // carry out of the letter
    {"7.5.2013", 33554432 + 5, 0, 7, "TRS", "20130507-TRS7-#00-000005"},
    {"7.5.2013", -1, 0, 0, "TRS", "20130507-TRS0-#33-554431"},
    {"7.5.2013", 12345, 0, 32, "TRS", "20130507-TRS32-#00-012345"},   // low part into the high
    {"7.5.2013", 12345, 8, 0, "TRS", "20130507-TRS0-#00-012345", 1},  // 256 is bit 48: a check bit
    {"7.5.2013", 12345, 0, -1, "TRS", "20271531-TRS255-#00-012345", 7},  // fills bits 40-63
    {"7.-1.2013", 12345, 1, 5, "TRS", "20271507-TRS37-#00-012345"},      // fills bits 56-63
    {"32.4.2013", 12345, 1, 5, "TRS", "20130500-TRS37-#00-012345"},      // day 32 is month bit 56
};

TEST(OrderNumber, OutOfRangeFieldsSpill) {
  for (const auto& c : kSpillCases) {
    auto number = GetOrderNumberExt(c.date, c.serial, c.subcodeHigh, c.subcodeLow, c.letters);
    ASSERT_TRUE(number) << c.date;
    std::string decoded = GetDecodeOrderNumber(*number);
    const int check = OrderCheckValue(std::stoll(*number)) | c.spilledCheckBits;
    std::string expected = c.decodedWithoutCheck;
    expected[expected.find('#')] = static_cast<char>('0' + check);
    EXPECT_EQ(decoded, expected) << c.date << " " << c.letters << " " << c.serial;
  }
}

TEST(OrderNumber, YearsFrom2020OnAreNegativeAndDecodeExactly) {
  std::mt19937 random(7);
  for (int year = 2012; year <= 2027; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int day = 1 + static_cast<int>(random() % 31);
      const auto serial = static_cast<std::int32_t>(random() % 33554432);
      const std::string letters = {static_cast<char>('@' + random() % 32),
                                   static_cast<char>('@' + random() % 32),
                                   static_cast<char>('@' + random() % 32)};
      const auto subcodeLow = static_cast<std::int32_t>(random() % 32);
      auto number = GetOrderNumberOn(Date(year, month, day), serial, 7, subcodeLow, letters);
      ASSERT_TRUE(number);
      EXPECT_EQ(number->front() == '-', year >= 2020) << *number;
      char expected[64];
      std::snprintf(expected, sizeof expected, "%04d%02d%02d-%s%d-%d%02d-%06d", year, month, day,
                    letters.c_str(), 7 * 32 + subcodeLow, OrderCheckValue(std::stoll(*number)),
                    serial / 1000000, serial % 1000000);
      EXPECT_EQ(GetDecodeOrderNumber(*number), expected);
    }
  }
}

TEST(OrderNumber, DecodingReadsAnyText) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  const Case kCases[] = {
      {"", "20120000-@@@0-000-000000"},
      {"order", "20120000-@@@0-000-000000"},
      {" \t+1529576412535599161 and more", "20130507-TRS37-200-012345"},
      {"99999999999999999999", "20191531-___255-733-554431"},  // the largest value
      {"-99999999999999999999", "20200000-@@@0-000-000000"},   // the smallest: bit 63 alone
      {"1", "20120000-@@@0-000-000001"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GetDecodeOrderNumber(c.text), c.decoded) << c.text;
  }
}

TEST(OrderNumber, TodayComesFromTheLocalClock) {
  const auto before = platform::LocalTimeNow();
  auto number = GetOrderNumber(12345, 1, 5, "TRS");
  const auto after = platform::LocalTimeNow();
  ASSERT_TRUE(number);
  const std::string decoded = GetDecodeOrderNumber(*number);
  EXPECT_TRUE(*number == GetOrderNumberOn(before, 12345, 1, 5, "TRS") ||
              *number == GetOrderNumberOn(after, 12345, 1, 5, "TRS"))
      << decoded;
}

}  // namespace
