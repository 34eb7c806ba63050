// A real full disk: a small tmpfs filled up, then a copy, a text write, an archive rewrite and a
// download into it. Each fails with the cause named, the files that were there keep their
// bytes, and once there is room again each succeeds.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "downloader/download_sequencer.h"
#include "exchange/archive_write.h"
#include "files/file_copy.h"
#include "files/text_files.h"
#include "platform/code_page.h"
#include "platform/message_loop.h"
#include "tests/downloader/recording_window.h"
#include "tests/downloader/task_files.h"
#include "tests/support/raw_zip.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A tmpfs of a few MiB mounted on a fresh folder for as long as the object lives.
class CSmallDisk {
 public:
  CSmallDisk() {
    m_mounted = mount("tmpfs", m_folder.Path().c_str(), "tmpfs", 0, "size=4m") == 0;
    m_error = errno;
  }
  ~CSmallDisk() {
    if (m_mounted) {
      umount2(m_folder.Path().c_str(), MNT_DETACH);
    }
  }
  CSmallDisk(const CSmallDisk&) = delete;
  CSmallDisk& operator=(const CSmallDisk&) = delete;

  bool Mounted() const { return m_mounted; }
  int Error() const { return m_error; }
  const fs::path& Path() const { return m_folder.Path(); }

  // Writes a filler file until the disk refuses more.
  void FillUp() const {
    std::ofstream filler(Path() / "filler", std::ios::binary);
    const std::string block(64 << 10, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
           filler.flush()) {
    }
  }
  void MakeRoom() const { fs::remove(Path() / "filler"); }

 private:
  CTempFolder m_folder;
  bool m_mounted = false;
  int m_error = 0;
};

// What a download run left: its standard-error line (empty when it succeeded).
std::string Download(const fs::path& tasks) {
  CRecordingWindow window;
  CDownloadSequencer sequencer(window, 0ms, 10s);
  testing::internal::CaptureStderr();
  sequencer.Initialise({"downloader", "updates_dir=" + tasks.string() + "/"});
  EXPECT_TRUE(platform::RunMessagesUntil([&] { return window.m_destroyed; }, 60s));
  return testing::internal::GetCapturedStderr();
}

TEST(FullDisk, EveryWriteFailsCleanlyAndTheFilesThereKeepTheirBytes) {
  CSmallDisk disk;
  if (!disk.Mounted()) {
    GTEST_SKIP() << "cannot mount a 4 MiB tmpfs (root is needed): " << std::strerror(disk.Error());
  }
  const fs::path at = disk.Path();
  const std::string big = PatternBytes(1 << 20);
  CTempFolder outside;
  const std::string source = outside.Write("source.bin", big).string();
  CTestHttpServer server;
  server.AddFile("data.bin", big);

  WriteFileBytes(at / "target.bin", "old target");
  WriteFileBytes(at / "data.txt", "old text");
  CRawZip zip;
  zip.m_entries.push_back(StoredZipEntry("a.txt", "kept entry"));
  const std::string archive = BuildRawZip(zip);
  WriteFileBytes(at / "archive.zip", archive);
  fs::create_directories(at / "tasks");
  fs::create_directories(at / "targets");
  WriteFileBytes(at / "tasks" / "task.xml",
                 TaskXml("g", (at / "targets").string(), server.Url("/files/data.bin"), "n"));
  const std::string task = ReadFileBytes(at / "tasks" / "task.xml");
  const std::vector<std::string> names = NamesIn(at);

  CHostContext host(nullptr, outside.Slashed());
  const std::string full = std::strerror(ENOSPC);
  disk.FillUp();

  auto copied = FsCopy(host, source, (at / "target.bin").string());
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), platform::CError::System(ENOSPC)) << copied.error().Describe();
  const std::string text(1 << 20, 't');
  auto written = WriteTextFile((at / "data.txt").string(), text);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), platform::CError::System(ENOSPC)) << written.error().Describe();
  auto stored = FsArchiveWrite((at / "archive.zip").string(), "b.txt", PatternBytes(1 << 20));
  ASSERT_FALSE(stored);
  EXPECT_NE(stored.error().Describe().find(full), std::string::npos) << stored.error().Describe();
  const std::string failure = Download(at / "tasks");
  EXPECT_NE(failure.find(full), std::string::npos) << failure;

  EXPECT_EQ(ReadFileBytes(at / "target.bin"), "old target");
  EXPECT_EQ(ReadFileBytes(at / "data.txt"), "old text");
  EXPECT_EQ(ReadFileBytes(at / "archive.zip"), archive);
  EXPECT_EQ(ReadFileBytes(at / "tasks" / "task.xml"), task);
  EXPECT_TRUE(big.starts_with(ReadFileBytes(at / "targets" / "data.bin")))
      << "the part downloaded, kept for the next run";
  std::vector<std::string> withFiller = names;
  withFiller.push_back("filler");
  std::sort(withFiller.begin(), withFiller.end());
  EXPECT_EQ(NamesIn(at), withFiller) << "no temporary file left";

  // With room again, each goes on.
  disk.MakeRoom();
  EXPECT_TRUE(FsCopy(host, source, (at / "target.bin").string()));
  EXPECT_EQ(ReadFileBytes(at / "target.bin"), big);
  fs::remove(at / "target.bin");
  EXPECT_TRUE(WriteTextFile((at / "data.txt").string(), text));
  fs::remove(at / "data.txt");
  EXPECT_TRUE(FsArchiveWrite((at / "archive.zip").string(), "b.txt", "small"));
  EXPECT_EQ(Download(at / "tasks"), "");
  EXPECT_EQ(ReadFileBytes(at / "targets" / "data.bin"), big);
  EXPECT_FALSE(fs::exists(at / "tasks" / "task.xml"));
}

}  // namespace
