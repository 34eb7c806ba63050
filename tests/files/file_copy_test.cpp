#include "files/file_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "files/copy_messages.h"
#include "platform/message_loop.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the main window: records each message as the window will show it to the page,
// the two values printed as signed 32-bit numbers.
class CRecordingOwner : public IMessageTarget {
 public:
  void OnPostedMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) override {
    const char* name = message == WM_FS_COPY_START      ? "start"
                       : message == WM_FS_COPY_PROGRESS ? "progress"
                       : message == WM_FS_COPY_END      ? "end"
                       : message == WM_FS_COPY_ERROR    ? "error"
                                                        : "unknown";
    char text[64];
    if (message == WM_FS_COPY_ERROR) {
      std::snprintf(text, sizeof text, "%s", name);
    } else {
      std::snprintf(text, sizeof text, "%s %i,%i", name, static_cast<std::int32_t>(wParam),
                    static_cast<std::int32_t>(lParam));
    }
    m_events.push_back(text);
  }

  std::vector<std::string> m_events;
};

class FileCopy : public ::testing::Test {
 protected:
  FileCopy() { platform::PumpMessages(); }

  // Runs fs_copy, notes when it returned, then lets the main loop run as the window's would.
  std::int32_t Copy(const std::string& source, const std::string& target) {
    std::int32_t result = static_cast<bool>(FsCopy(m_host, source, target));
    m_owner.m_events.push_back("returned " + std::to_string(result));
    platform::PumpMessages();
    return result;
  }

  std::string Path(const std::string& name) const { return m_folder.Slashed() + name; }

  // The names in the folder apart from the host's own folders: no temporary file may remain.
  std::vector<std::string> Names() const {
    std::vector<std::string> names = NamesIn(m_folder.Path());
    std::erase_if(names,
                  [](const std::string& name) { return name == "interface" || name == "Log"; });
    return names;
  }

  CTempFolder m_folder;
  CRecordingOwner m_owner;
  CHostContext m_host{&m_owner, m_folder.Slashed()};
};

using Events = std::vector<std::string>;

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
  EXPECT_EQ(fs::status(m_folder.Path() / "target").permissions(), fs::perms(0750));
  EXPECT_EQ(fs::last_write_time(m_folder.Path() / "target"), mtime);
  EXPECT_EQ(Names(), (std::vector<std::string>{"source", "target"}));
}

// Over 2 GiB the low 32 bits of the counts print negative. A sparse file costs no disk, and the
// copy keeps it sparse.
TEST_F(FileCopy, ThreeGibibytesShowNegativeCounts) {
  const std::uint64_t kSize = std::uint64_t{3} << 30;
  const off_t kDataAt = (off_t{2} << 30) + 5;
  {
    int descriptor = open(Path("source").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(pwrite(descriptor, "data", 4, kDataAt), 4);
    ASSERT_EQ(ftruncate(descriptor, static_cast<off_t>(kSize)), 0);
    close(descriptor);
  }
  EXPECT_EQ(Copy(Path("source"), Path("target")), 1);

  const std::int32_t kTotal = -1073741824;  // 0xC0000000
  const std::uint64_t kChunks = (kSize + kCopyChunkSize - 1) / kCopyChunkSize;
  ASSERT_EQ(m_owner.m_events.size(), kChunks + 4);
  EXPECT_EQ(m_owner.m_events.front(), "start 0,0");
  for (std::uint64_t i = 0; i <= kChunks; ++i) {
    auto copied = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(kSize, i * kCopyChunkSize)));
    EXPECT_EQ(m_owner.m_events[1 + i],
              "progress " + std::to_string(kTotal) + "," + std::to_string(copied));
  }
  EXPECT_EQ(m_owner.m_events[kChunks + 1], "progress -1073741824,-1073741824");
  EXPECT_EQ(m_owner.m_events[kChunks + 2], "returned 1");
  EXPECT_EQ(m_owner.m_events[kChunks + 3], "end 0,0");

  struct stat status {};
  ASSERT_EQ(stat(Path("target").c_str(), &status), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), kSize);
  EXPECT_LT(status.st_blocks * 512, 1 << 20) << "the copy stays sparse";
  int descriptor = open(Path("target").c_str(), O_RDONLY);
  char bytes[6] = {};
  EXPECT_EQ(pread(descriptor, bytes, 6, kDataAt - 1), 6);
  close(descriptor);
  EXPECT_EQ(std::string(bytes, 6), std::string("\0data\0", 6));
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
