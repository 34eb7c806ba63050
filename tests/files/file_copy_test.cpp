#include "files/file_copy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/message_loop.h"
#include "tests/files/file_copy_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST_F(FileCopy, ThousandBytes) {
  std::string bytes(1000, 'q');
  m_folder.Write("source", bytes);
  EXPECT_EQ(Copy(Path("source"), Path("target")), 1);
  EXPECT_EQ(m_owner.m_events, (Events{"start 0,0", "progress 1000,0", "progress 1000,1000",
                                      "returned 1", "end 0,0"}));
  EXPECT_EQ(m_folder.Read("target"), bytes);
}

TEST_F(FileCopy, EmptyFile) {
  m_folder.Write("source", "");
  m_folder.Write("target", "old");
  EXPECT_EQ(Copy(Path("source"), Path("target")), 1);
  EXPECT_EQ(m_owner.m_events, (Events{"start 0,0", "progress 0,0", "returned 1", "end 0,0"}));
  EXPECT_TRUE(fs::exists(m_folder.Path() / "target"));
  EXPECT_EQ(m_folder.Read("target"), "");
}

TEST_F(FileCopy, FailuresBeforeTheDataPumpNothing) {
  m_folder.Write("source", "new");
  m_folder.Write("locked", "old");
  fs::permissions(m_folder.Path() / "locked", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(m_folder.Path() / "folder");
  const struct {
    const char* m_what;
    std::string m_source;
    std::string m_target;
  } kCases[] = {
      {"missing source", Path("missing"), Path("target")},
      {"source is a folder", Path("folder"), Path("target")},
      {"missing target folder", Path("source"), Path("no/target")},
      {"target is a folder", Path("source"), Path("folder")},
      {"read-only target", Path("source"), Path("locked")},
      {"empty target", Path("source"), ""},
  };
  for (const auto& c : kCases) {
    m_owner.m_events.clear();
    EXPECT_EQ(Copy(c.m_source, c.m_target), 0) << c.m_what;
    EXPECT_EQ(m_owner.m_events, (Events{"returned 0", "start 0,0", "error"})) << c.m_what;
  }
  EXPECT_EQ(m_folder.Read("locked"), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "locked", "source"}));
}

TEST_F(FileCopy, ReplacesATargetKeepingModeAndModificationTime) {
  m_folder.Write("source", "fresh content");
  m_folder.Write("target", "stale");
  fs::permissions(m_folder.Path() / "source", fs::perms(0750));
  auto mtime = fs::last_write_time(m_folder.Path() / "source") - std::chrono::hours(24 * 400);
  fs::last_write_time(m_folder.Path() / "source", mtime);
  EXPECT_EQ(Copy(Path("source"), Path("target")), 1);
  EXPECT_EQ(m_folder.Read("target"), "fresh content");
  EXPECT_EQ(fs::status(m_folder.Path() / "target").permissions(),
            fs::status(m_folder.Path() / "source").permissions());
  EXPECT_EQ(fs::last_write_time(m_folder.Path() / "target"), mtime);
  EXPECT_EQ(Names(), (std::vector<std::string>{"source", "target"}));
}

// A page's progress handler may call the bridge again, another copy included; its messages go to
// the same owner and nest inside the outer copy's.
TEST_F(FileCopy, AProgressHandlerMayCopyToo) {
  m_folder.Write("outer", std::string(10, 'o'));
  m_folder.Write("inner", std::string(20, 'i'));
  class CNestingOwner : public CRecordingOwner {
   public:
    void OnPostedMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) override {
      CRecordingOwner::OnPostedMessage(message, wParam, lParam);
      if (message == WM_FS_COPY_START && !m_nested) {
        m_nested = true;
        m_events.push_back("inner returned " +
                           std::to_string(static_cast<bool>(FsCopy(*m_host, m_inner, m_target))));
      }
    }
    CHostContext* m_host = nullptr;
    std::string m_inner;
    std::string m_target;
    bool m_nested = false;
  } owner;
  CHostContext host(&owner, m_folder.Slashed());
  owner.m_host = &host;
  owner.m_inner = Path("inner");
  owner.m_target = Path("inner.copy");
  EXPECT_TRUE(FsCopy(host, Path("outer"), Path("outer.copy")));
  owner.m_events.push_back("outer returned");
  platform::PumpMessages();
  EXPECT_EQ(owner.m_events,
            (Events{"start 0,0", "progress 10,0", "start 0,0", "progress 20,0", "progress 20,20",
                    "inner returned 1", "end 0,0", "progress 10,10", "outer returned", "end 0,0"}));
  EXPECT_EQ(m_folder.Read("inner.copy"), std::string(20, 'i'));
  EXPECT_EQ(m_folder.Read("outer.copy"), std::string(10, 'o'));
}

}  // namespace
