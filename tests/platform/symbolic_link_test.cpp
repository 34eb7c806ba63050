#include "platform/symbolic_link.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// What the user put under a link's name is never replaced, on either system (making links is
// Linux's part: Windows asks for a privilege, and Wine makes none).
TEST(PointLinkAt, LeavesAFileOrAFolderThatIsNoLinkAlone) {
  CTempFolder folder;
  folder.Write("target", "target");
  folder.Write("file", "mine");
  fs::create_directory(folder.Path() / "folder");
  folder.Write("folder/page.htm", "my page");
  for (const char* name : {"file", "folder"}) {
    auto placed = platform::PointLinkAt(folder.Slashed() + name, folder.Slashed() + "target");
    ASSERT_TRUE(placed) << name;
    EXPECT_EQ(*placed, platform::LinkPlace::NotALink) << name;
  }
  EXPECT_EQ(folder.Read("file"), "mine");
  EXPECT_EQ(folder.Read("folder/page.htm"), "my page");
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"file", "folder", "target"}));
}

}  // namespace
