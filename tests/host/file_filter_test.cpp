// The reading of the filter text; what the patterns match is file_choosers_test's.

#include "host/pickers/file_filter.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

struct ExpectedType {
  std::string m_description;
  std::size_t m_patterns;
};
using Types = std::vector<ExpectedType>;

struct Case {
  const char* m_filter;  // windows-1251
  Types m_expected;
};

const Types kTextAndAll = {{"Text files (*.txt)", 1}, {"All files (*.*)", 1}};

const Case kCases[] = {
    {"Text files (*.txt)|*.txt|All files (*.*)|*.*||", kTextAndAll},
    // The closing bars may be left out; what follows the first empty entry is not read.
    {"Text files (*.txt)|*.txt|All files (*.*)|*.*", kTextAndAll},
    {"Text files (*.txt)|*.txt|All files (*.*)|*.*|", kTextAndAll},
    {"Text files (*.txt)|*.txt|All files (*.*)|*.*||junk|", kTextAndAll},
    // Several wildcards; spaces around them and empty ones are left out.
    {"Pictures|*.png; *.jpg;;*.GIF ;|", {{"Pictures", 3}}},
    // A description in windows-1251 reaches the chooser as UTF-8.
    {"\xD2\xE5\xEA\xF1\xF2 (*.txt)|*.txt||", {{"Текст (*.txt)", 1}}},
    // Empty or malformed: no types at all.
    {"", {}},
    {"|", {}},
    {"||", {}},
    {"|*.txt||", {}},
    {"Text", {}},
    {"Text|", {}},
    {"Text||", {}},
    {"Text|*.txt|All", {}},
    {"Text|*.txt|All||", {}},
    {"Text| ; ;|", {}},
};

TEST(ParseFileFilter, EndsAtTheFirstZeroByte) {
  EXPECT_EQ(ParseFileFilter(std::string_view("Text|*.txt\0|More|*.m", 20)).size(), 1u);
  EXPECT_TRUE(ParseFileFilter(std::string_view("Text|\0*.txt", 11)).empty());
}

TEST(ParseFileFilter, ReadsPairsUpToTheFirstEmptyEntry) {
  for (const auto& c : kCases) {
    auto types = ParseFileFilter(c.m_filter);
    ASSERT_EQ(types.size(), c.m_expected.size()) << c.m_filter;
    for (std::size_t i = 0; i < types.size(); ++i) {
      EXPECT_EQ(types[i].m_description, c.m_expected[i].m_description) << c.m_filter;
      EXPECT_EQ(types[i].m_patterns.size(), c.m_expected[i].m_patterns) << c.m_filter;
    }
  }
}

// The same entries as written, for a file dialog that matches wildcards itself: the same cases
// give types, each with its description and wildcards in windows-1251 unchanged.
TEST(FileFilterEntries, AgreeWithTheParsedTypesAndKeepTheWildcardsAsWritten) {
  for (const auto& c : kCases) {
    const auto entries = FileFilterEntries(c.m_filter);
    const auto types = ParseFileFilter(c.m_filter);
    ASSERT_EQ(entries.size(), types.size()) << c.m_filter;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(platform::AnsiToUtf8(entries[i].m_description), types[i].m_description)
          << c.m_filter;
    }
  }
  const auto pictures = FileFilterEntries("Pictures|*.png; *.jpg;;*.GIF ;|");
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].m_wildcards, "*.png; *.jpg;;*.GIF ;");
}

}  // namespace
