// The chooser's filters match names as the target platform's file dialog does.

#include "host/pickers/file_choosers.h"

#include <gtest/gtest.h>

namespace {

bool Shows(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

TEST(MakeChooserFilter, MatchesNamesAsTheTargetPlatformDoes) {
  struct Case {
    const char* m_wildcards;
    std::vector<const char*> m_shown, m_hidden;
  };
  const Case cases[] = {
      {"*.txt", {"a.txt", "NOTES.TXT", "b.Txt"}, {"a.txt.bak", "txt", "a.htm"}},
      {"*.*", {"a.txt", "Makefile", ".hidden"}, {}},
      {"report?.log", {"Report1.LOG"}, {"report12.log", "report.log"}},
      {"a[1].log", {"a[1].log"}, {"a1.log"}},
      {"back\\slash", {"back\\slash"}, {"backslash"}},
      {" *.png; *.JPG;;", {"x.PNG", "y.jpg"}, {"z.gif"}},
      // Cyrillic letters, "ё" among them, match either case too.
      {"\xEE\xF2\xF7\xB8\xF2*", {"отчёт 1.txt", "ОТЧЁТ.txt"}, {"отчет.txt"}},
  };
  for (const auto& c : cases) {
    auto types = ParseFileFilter(std::string("Files|") + c.m_wildcards);
    ASSERT_EQ(types.size(), 1u) << c.m_wildcards;
    CFileFilterRef filter = MakeChooserFilter(types[0]);
    EXPECT_STREQ(gtk_file_filter_get_name(filter.get()), "Files");
    for (const char* name : c.m_shown) {
      EXPECT_TRUE(Shows(filter.get(), name)) << c.m_wildcards << " should show " << name;
    }
    for (const char* name : c.m_hidden) {
      EXPECT_FALSE(Shows(filter.get(), name)) << c.m_wildcards << " should hide " << name;
    }
  }
}

}  // namespace
