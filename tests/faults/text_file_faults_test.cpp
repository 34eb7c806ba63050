// fs_write through kestrane-bridge when the disk fills and when the process dies mid-write: the
// file must always hold either its old text or the whole new one.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "tests/faults/fault_helpers.h"
#include "tests/support/child_process.h"
#include "tests/support/running_child.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string WriteRequest(const std::string& path, char letter, std::size_t size) {
  return R"(["fs_write",")" + path + R"(",")" + std::string(size, letter) + R"("])";
}

TEST(TextFileFaults, AFullDiskLeavesTheOldTextAndNoStrayFile) {
  CTempFolder app;
  app.Write("data.txt", "old text");
  CRunningChild bridge({ProgramPath("kestrane-bridge"), "--app-dir", app.Path().string()}, {},
                       {.m_fileSizeLimit = 1 << 20});
  std::string path = app.Slashed() + "data.txt";
  bridge.SendLine(WriteRequest(path, 'x', 2 << 20));
  EXPECT_EQ(bridge.ReadLine(), R"({"result":0})");
  bridge.SendLine(WriteRequest(path, 'y', 1000));
  EXPECT_EQ(bridge.ReadLine(), R"({"result":1000})") << "a write that fits still works";
  EXPECT_EQ(app.Read("data.txt"), std::string(1000, 'y'));
  bridge.SendLine(WriteRequest(path, 'z', 3 << 20));
  EXPECT_EQ(bridge.ReadLine(), R"({"result":0})");
  EXPECT_EQ(app.Read("data.txt"), std::string(1000, 'y'));
  EXPECT_EQ(NamesIn(app.Path()), (std::vector<std::string>{"Log", "data.txt", "interface"}));
}

bool LastTextLanded(const fs::path& file, std::uintmax_t size) {
  std::error_code error;
  if (fs::file_size(file, error) != size) {
    return false;
  }
  std::ifstream stream(file, std::ios::binary);
  return stream.get() == 'b';
}

TEST(TextFileFaults, AProcessKilledAtRandomPointsNeverLeavesAMixedFile) {
  const std::size_t size = 4 << 20;
  const std::string a(size, 'a'), b(size, 'b');
  std::mt19937 random(20261215);
  signal(SIGPIPE, SIG_IGN);  // the sender writes on after the kill
  for (int round = 0; round < 16; ++round) {
    CTempFolder app;
    app.Write("data.txt", "initial");
    std::string path = app.Slashed() + "data.txt";
    // Watching starts before the first request, so that no change goes unseen.
    CFolderWatch watch(app.Path());
    CRunningChild bridge({ProgramPath("kestrane-bridge"), "--app-dir", app.Path().string()});
    std::thread sender = bridge.SendLinesInBackground(
        {WriteRequest(path, 'a', size), WriteRequest(path, 'b', size),
         WriteRequest(path, 'a', size), WriteRequest(path, 'b', size)});
    if (round % 2 == 0) {
      // Kill in the middle of the writing itself, at the first change seen in the folder that
      // leaves a file part-written (or, should none be seen, once the last text has landed).
      while (!AFileIsPartWritten(app.Path(), std::string("initial").size(), size, bridge.Pid()) &&
             !LastTextLanded(app.Path() / "data.txt", size) && watch.WaitForChange()) {
      }
    } else {
      // Kill anywhere: reading the request, converting, writing, renaming.
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 200000));
    }
    bridge.Kill();
    sender.join();
    std::string text = app.Read("data.txt");
    EXPECT_TRUE(text == "initial" || text == a || text == b)
        << "round " << round << ": " << text.size() << " bytes of a mixed or cut file";
  }
}

}  // namespace
