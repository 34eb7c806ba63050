#include "host/pickers/picker_result.h"

#include <gtest/gtest.h>

namespace {

TEST(PickerResult, FoldersEndWithOneSlashAndNamesBecomeWindows1251) {
  struct Case {
    const char* m_chosen;
    const char* m_folder;
    const char* m_file;
  };
  const Case cases[] = {
      {"", "", ""},
      {"/", "/", "/"},
      {"/data", "/data/", "/data"},
      {"/data/", "/data/", "/data/"},
      {"/home/Документы", "/home/\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB/",
       "/home/\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB"},
      {"/srv/中文 x", "/srv/?? x/", "/srv/?? x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPickerResult(c.m_chosen), c.m_folder) << c.m_chosen;
    EXPECT_EQ(FilePickerResult(c.m_chosen), c.m_file) << c.m_chosen;
  }
}

}  // namespace
