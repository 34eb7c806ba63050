// Where the per-user folder lies on Windows: the user's local application data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/user_folders.h"

namespace {

TEST(PerUserFolderWindows, ComesFromTheLocalApplicationDataWhenAbsolute) {
  const char* saved = std::getenv("LOCALAPPDATA");
  const std::string kept = saved != nullptr ? saved : "";
  const struct {
    const char* m_value;  // "" unsets it
    const char* m_expected;
  } kCases[] = {
      {"C:\\Users\\u\\AppData\\Local", "C:\\Users\\u\\AppData\\Local\\"},
      {"D:\\data\\", "D:\\data\\"},
      {"\\\\server\\share\\u", "\\\\server\\share\\u\\"},
      {"relative\\data", ""},
      {"", ""},
  };
  for (const auto& c : kCases) {
    _putenv_s("LOCALAPPDATA", c.m_value);
    EXPECT_EQ(platform::UserDataFolder(), c.m_expected) << c.m_value;
  }
  _putenv_s("LOCALAPPDATA", kept.c_str());
}

}  // namespace
