// The per-user folder's cases that are Linux by nature: symbolic links made by the test,
// permission bits and the XDG base-directory variables.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "common/program_folder.h"
#include "platform/user_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A fake installed program folder with every entry the per-user folder links to.
void FillInstalledFolder(const CTempFolder& installed) {
  for (auto entry : {"kestrane", "downloader", "kestrane-bridge"}) {
    installed.Write(entry, "program");
  }
  fs::create_directory(installed.Path() / "kestrane-webext");
  fs::create_directory(installed.Path() / "interface");
  installed.Write("interface/content.htm", "<p>installed page</p>");
}

// What a start finds under an entry's name in the per-user folder, and what must be there after.
struct LinkCase {
  const char* m_reason;
  const char* m_entry;
  enum class Before { Nothing, LinkToInstalled, LinkElsewhere, UserFile, UserFolder } m_before;
  bool m_linkAfter;  // a link to the installed entry, else what the user put there, untouched
};

const LinkCase kLinkCases[] = {
    {"a first start makes the link", "kestrane", LinkCase::Before::Nothing, true},
    {"a link already right stays", "downloader", LinkCase::Before::LinkToInstalled, true},
    {"an earlier install location is followed to this one", "kestrane-webext",
     LinkCase::Before::LinkElsewhere, true},
    {"a link left dangling by an uninstall is repaired", "kestrane-bridge",
     LinkCase::Before::LinkElsewhere, true},
    {"the user's own file is never replaced", "kestrane-bridge", LinkCase::Before::UserFile, false},
    {"the user's own pages are shown instead of the installed ones", "interface",
     LinkCase::Before::UserFolder, false},
};

TEST(PerUserFolder, LinksEachInstalledEntryAndLeavesWhatTheUserPutThere) {
  CTempFolder installed;
  FillInstalledFolder(installed);
  for (const auto& c : kLinkCases) {
    SCOPED_TRACE(c.m_reason);
    CTempFolder perUser;
    const fs::path place = perUser.Path() / c.m_entry;
    const fs::path target = installed.Path() / c.m_entry;
    switch (c.m_before) {
      case LinkCase::Before::Nothing:
        break;
      case LinkCase::Before::LinkToInstalled:
        fs::create_symlink(target, place);
        break;
      case LinkCase::Before::LinkElsewhere:
        fs::create_symlink("/nonexistent/old-install/" + std::string(c.m_entry), place);
        break;
      case LinkCase::Before::UserFile:
        perUser.Write(c.m_entry, "mine");
        break;
      case LinkCase::Before::UserFolder:
        fs::create_directory(place);
        perUser.Write(std::string(c.m_entry) + "/content.htm", "<p>my page</p>");
        break;
    }
    ASSERT_TRUE(LinkInstalledEntries(perUser.Slashed(), installed.Slashed()));
    if (c.m_linkAfter) {
      ASSERT_TRUE(fs::is_symlink(place));
      EXPECT_EQ(fs::read_symlink(place), target);
    } else if (c.m_before == LinkCase::Before::UserFile) {
      EXPECT_EQ(perUser.Read(c.m_entry), "mine");
    } else {
      EXPECT_EQ(perUser.Read("interface/content.htm"), "<p>my page</p>");
    }
    // Every other entry is linked all the same, and nothing else is left behind (no spare
    // names from a replaced link).
    EXPECT_EQ(NamesIn(perUser.Path()),
              (std::vector<std::string>{"downloader", "interface", "kestrane", "kestrane-bridge",
                                        "kestrane-webext"}));
  }
}

TEST(PerUserFolder, LinksOnlyWhatTheInstalledFolderHas) {
  CTempFolder installed;
  installed.Write("kestrane", "program");
  CTempFolder perUser;
  ASSERT_TRUE(LinkInstalledEntries(perUser.Slashed(), installed.Slashed()));
  EXPECT_EQ(NamesIn(perUser.Path()), std::vector<std::string>{"kestrane"});
}

TEST(PerUserFolder, IsMadePrivateWithTheMissingLevelsOfItsPath) {
  CTempFolder home;
  const std::string folder = home.Slashed() + ".local/share/kestrane/";
  ASSERT_TRUE(platform::MakeUserFolder(folder));
  for (auto level : {".local", ".local/share", ".local/share/kestrane"}) {
    EXPECT_EQ(fs::status(home.Path() / level).permissions(), fs::perms::owner_all) << level;
  }
}

TEST(PerUserFolder, IsRefusedWhenOthersCouldChangeIt) {
  CTempFolder home;
  fs::create_directory(home.Path() / "shared");
  fs::permissions(home.Path() / "shared", fs::perms::all);
  auto made = platform::MakeUserFolder(home.Slashed() + "shared/");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), platform::CError::System(EPERM));
}

TEST(PerUserFolder, ComesFromXdgDataHomeWhenAbsoluteElseFromHome) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string keptData = savedData ? savedData : "";
  const std::string keptHome = savedHome ? savedHome : "";
  struct Case {
    const char* m_data;  // nullptr: unset
    const char* m_home;
    const char* m_expected;
  };
  const Case cases[] = {
      {"/data/here", "/home/u", "/data/here/"},
      {"relative/data", "/home/u", "/home/u/.local/share/"},
      {nullptr, "/home/u/", "/home/u/.local/share/"},
      {"", "relative", ""},
  };
  for (const auto& c : cases) {
    c.m_data ? setenv("XDG_DATA_HOME", c.m_data, 1) : unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.m_home, 1);
    EXPECT_EQ(platform::UserDataFolder(), c.m_expected)
        << (c.m_data ? c.m_data : "(unset)") << " " << c.m_home;
  }
  savedData ? setenv("XDG_DATA_HOME", keptData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  savedHome ? setenv("HOME", keptHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
