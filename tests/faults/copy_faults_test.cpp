// fs_copy through kestrane-bridge when the process dies mid-copy: the target must always be
// either the old file or the whole new one.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/faults/fault_helpers.h"
#include "tests/support/child_process.h"
#include "tests/support/running_child.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::mt19937 random(seed);
  for (auto& byte : bytes) {
    byte = static_cast<char>(random());
  }
  return bytes;
}

TEST(CopyFaults, AProcessKilledAtRandomPointsLeavesTheOldOrTheWholeNewTarget) {
  const std::size_t size = 24 << 20;
  CTempFolder sources;
  const std::string a = Pattern(size, 1), b = Pattern(size, 2);
  std::string pathA = sources.Write("a.bin", a).string();
  std::string pathB = sources.Write("b.bin", b).string();
  std::mt19937 random(20261215);
  signal(SIGPIPE, SIG_IGN);  // the sender writes on after the kill
  for (int round = 0; round < 12; ++round) {
    CTempFolder app;
    CTempFolder targets;
    targets.Write("target.bin", "old");
    std::string target = targets.Slashed() + "target.bin";
    // Watching starts before the first request, so that no change goes unseen.
    CFolderWatch watch(targets.Path());
    CRunningChild bridge({ProgramPath("kestrane-bridge"), "--app-dir", app.Path().string()});
    auto copy = [&](const std::string& source) {
      return R"(["fs_copy",")" + source + R"(",")" + target + R"("])";
    };
    std::thread sender =
        bridge.SendLinesInBackground({copy(pathA), copy(pathB), copy(pathA), copy(pathB)});
    if (round % 2 == 0) {
      // At the first change that leaves a file part-written, or when the copies are over.
      while (!AFileIsPartWritten(targets.Path(), std::string("old").size(), size, bridge.Pid()) &&
             watch.WaitForChange()) {
      }
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 100000));
    }
    bridge.Kill();
    sender.join();
    std::string copied = targets.Read("target.bin");
    EXPECT_TRUE(copied == "old" || copied == a || copied == b)
        << "round " << round << ": a damaged target of " << copied.size() << " bytes";
    if (round % 2 == 0) {
      // Killed while writing: the data had no name yet, so nothing of it stays behind.
      EXPECT_EQ(NamesIn(targets.Path()), std::vector<std::string>{"target.bin"}) << round;
    }
  }
}

}  // namespace
