// The file methods of kestrane-bridge on things that are not regular files: a FIFO with nobody
// at its other end (opening it waits forever), a device whose data never ends, a /proc file
// whose size reads as 0 but which has data. Each must answer at once, as for a file it cannot
// read, or copy what it reads.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/running_child.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SpecialFiles, FifosAndDevicesAreNoFilesAndProcFilesCopyWhole) {
  CTempFolder app;
  const std::string fifo = app.Slashed() + "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string dir = app.Slashed();
  struct Probe {
    std::string m_request;
    std::string m_answer;
  };
  const Probe kProbes[] = {
      {R"(["fs_read","fifo",")" + dir + R"("])", R"({"result":""})"},
      {R"(["fs_read_1251","fifo",")" + dir + R"("])", R"({"result":""})"},
      {R"(["fs_md5_file",")" + fifo + R"("])", R"({"result":"INIT_FALSE"})"},
      {R"(["fs_md5_file","/dev/zero"])", R"({"result":"INIT_FALSE"})"},
      {R"(["fs_read","zero","/dev"])", R"({"result":""})"},
      {R"(["fs_copy",")" + fifo + R"(",")" + dir + R"(copy.txt"])", R"({"result":0})"},
      {R"(["fs_copy","/dev/zero",")" + dir + R"(copy.txt"])", R"({"result":0})"},
      {R"(["fs_write",")" + fifo + R"(","text"])", R"({"result":0})"},
      {R"(["fs_arhive_read",")" + fifo + R"(","a.txt"])", R"({"result":""})"},
      {R"(["fs_copy","/proc/cpuinfo",")" + dir + R"(cpuinfo"])", R"({"result":1})"},
  };
  CRunningChild bridge({ProgramPath("kestrane-bridge"), "--app-dir", app.Path().string()});
  // A method that hangs is a failure, not a test that never ends: the bridge is killed then.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!finished.wait_for(lock, 30s, [&] { return done; })) {
      bridge.Kill();
    }
  });
  for (const Probe& probe : kProbes) {
    bridge.SendLine(probe.m_request);
    EXPECT_EQ(bridge.ReadLine().value_or("(hung)"), probe.m_answer) << probe.m_request;
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_one();
  watchdog.join();
  EXPECT_FALSE(fs::exists(app.Path() / "copy.txt"));
  const std::string copy = app.Read("cpuinfo");
  EXPECT_NE(copy.find("processor"), std::string::npos) << "a short copy passed for a whole one";
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

}  // namespace
