// The file services through kestrane-bridge where Linux is what is tested: md5sum, /proc, a
// file size limit, owners, hard and symbolic links, a program that outlives the host.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/files/bridge_requests.h"
#include "tests/support/child_process.h"
#include "tests/support/running_child.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Md5sum(const fs::path& path) {
  return RunChild({"/usr/bin/md5sum", path.string()}, "").m_output.substr(0, 32);
}

TEST(FileBridge, DigestsEqualMd5sum) {
  CTempFolder app;
  CTempFolder folder;
  std::vector<fs::path> files = {folder.Write("empty", "")};
  for (std::size_t size : {std::size_t{2097152}, std::size_t{2097153}}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    files.push_back(folder.Write("size" + std::to_string(size), bytes));
  }
  {
    // 1 GiB, sparse so that it costs no disk, with data at both ends and across a piece border.
    auto big = folder.Path() / "big";
    std::ofstream out(big, std::ios::binary);
    out << "head";
    out.seekp(0x200000 - 2);
    out << "border";
    out.seekp((std::streamoff{1} << 30) - 4);
    out << "tail";
    files.push_back(big);
  }
  std::vector<json> requests;
  for (const auto& file : files) {
    requests.push_back(Request({"fs_md5_file", file.string()}));
  }
  requests.push_back(Request({"fs_md5_file", folder.Path().string()}));
  requests.push_back(Request({"fs_md5_file", (folder.Path() / "missing").string()}));
  // A regular file whose first read fails (EIO: address 0 is never mapped).
  requests.push_back(Request({"fs_md5_file", "/proc/self/mem"}));
  auto answers = Ask(requests, app);
  ASSERT_EQ(answers.size(), files.size() + 3);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(answers[i], Result(Md5sum(files[i]))) << files[i];
  }
  EXPECT_EQ(answers[files.size()], Result("INIT_FALSE")) << "a folder";
  EXPECT_EQ(answers[files.size() + 1], Result("INIT_FALSE")) << "a missing file";
  EXPECT_EQ(answers[files.size() + 2], Result("CALC_FALSE")) << "a read that fails";
}

// A disk that fills during the copy (a file size limit stands in for it): the old target stays
// whole and no temporary file is left.
TEST(FileBridge, ACopyOntoAFullDiskLeavesTheOldTarget) {
  CTempFolder app;
  auto source = app.Write("source", std::string(3 << 20, 's'));
  app.Write("target", "old target");
  CRunningChild bridge({ProgramPath("kestrane-bridge"), "--app-dir", app.Path().string()}, {},
                       {.m_fileSizeLimit = 1 << 20});
  bridge.SendLine(Request({"fs_copy", source.string(), app.Slashed() + "target"}).dump());
  EXPECT_EQ(bridge.ReadLine(), R"({"result":0})");
  app.Write("small", "fits");
  bridge.SendLine(Request({"fs_copy", app.Slashed() + "small", app.Slashed() + "target"}).dump());
  EXPECT_EQ(bridge.ReadLine(), R"({"result":1})") << "a copy that fits still works";
  EXPECT_EQ(app.Read("target"), "fits");
  app.Write("target", "old target");
  bridge.SendLine(Request({"fs_copy", source.string(), app.Slashed() + "target"}).dump());
  EXPECT_EQ(bridge.ReadLine(), R"({"result":0})");
  EXPECT_EQ(app.Read("target"), "old target");
  EXPECT_EQ(NamesIn(app.Path()),
            (std::vector<std::string>{"Log", "interface", "small", "source", "target"}));
}

// The program gets its arguments, goes on running after kestrane-bridge has ended, and is not
// left a zombie of it.
TEST(FileBridge, ExecStartsAQuotedPathWithSpacesThatOutlivesTheHost) {
  CTempFolder app;
  CTempFolder work;
  fs::create_directory(work.Path() / "Program Files");
  auto program = work.Path() / "Program Files" / "long runner";
  WriteFileBytes(program,
                 "#!/bin/sh\n"
                 "out=\"$1\"\n"
                 "shift\n"
                 "printf '%s\\n' \"$$\" \"$@\" > \"$out.part\"\n"
                 "mv \"$out.part\" \"$out\"\n"
                 "exec sleep 60\n");
  fs::permissions(program, fs::perms(0755));
  auto out = work.Path() / "out";
  std::string line = "\"" + program.string() + "\" " + out.string() + " one \"two words\"";
  auto answers = Ask(
      {Request({"fs_exec", line}), Request({"fs_exec", work.Slashed() + "no such program"})}, app);
  EXPECT_EQ(answers, (std::vector<json>{Result(1), Result(0)}));

  std::string written = WaitForFileBytes(out);
  int pid = std::atoi(written.c_str());
  ASSERT_GT(pid, 0) << written;
  EXPECT_EQ(written, std::to_string(pid) + "\none\ntwo words\n");
  // Until the script has replaced itself with sleep it still holds its own script file open.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadFileBytes("/proc/" + std::to_string(pid) + "/comm") != "sleep\n" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // kestrane-bridge has ended by now (RunBridge waited for it); the program still runs.
  std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = stat.rfind(')');
  ASSERT_NE(close, std::string::npos) << "the program is gone";
  EXPECT_NE(stat.substr(close + 2, 1), "Z") << stat;
  // None of the host's descriptors, its answer channel least of all.
  for (int standard = 0; standard <= 2; ++standard) {
    auto link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(standard);
    EXPECT_EQ(fs::read_symlink(link), "/dev/null") << link;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"),
                          fs::directory_iterator()),
            3);
  kill(pid, SIGKILL);
}

// What the methods that change a file do with what the file is: a read-only file stays, a name
// at the length limit works, a file keeps its other names and its owner, a link loop is no file.
TEST(FileBridge, TheMethodsThatChangeAFileKeepWhatTheFileIs) {
  // An empty ZIP archive (the end record alone), so that every method can take each target.
  const std::string old = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  std::string longName;
  for (int i = 0; i < 125; ++i) {
    longName += "Ж";
  }
  longName += ".zip";  // 254 bytes
  constexpr uid_t kOtherUser = 65534;
  struct Case {
    const char* what;
    bool needsRoot;
    // Makes the target in `folder`; gives its path.
    std::function<fs::path(const fs::path& folder)> make;
    bool changes;  // whether the write methods change it
  } cases[] = {
      {"a read-only file", false,
       [&](const fs::path& folder) {
         auto path = folder / "read-only.zip";
         WriteFileBytes(path, old);
         fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
         return path;
       },
       false},
      {"a name of 254 bytes", false,
       [&](const fs::path& folder) {
         WriteFileBytes(folder / longName, old);
         return folder / longName;
       },
       true},
      {"a file with another name", false,
       [&](const fs::path& folder) {
         WriteFileBytes(folder / "linked.zip", old);
         fs::create_hard_link(folder / "linked.zip", folder / "other name.zip");
         return folder / "linked.zip";
       },
       true},
      {"a file of another user", true,
       [&](const fs::path& folder) {
         WriteFileBytes(folder / "theirs.zip", old);
         EXPECT_EQ(chown((folder / "theirs.zip").c_str(), kOtherUser, kOtherUser), 0);
         return folder / "theirs.zip";
       },
       true},
      {"a link loop", false,
       [&](const fs::path& folder) {
         fs::create_symlink("loop-b", folder / "loop-a");
         fs::create_symlink("loop-a", folder / "loop-b");
         return folder / "loop-a";
       },
       false},
  };
  CTempFolder app;
  CTempFolder sources;
  const fs::path source = sources.Write("source.bin", "copied");
  for (const auto& c : cases) {
    if (c.needsRoot && geteuid() != 0) {
      continue;  // only root can give a file to another user
    }
    struct Method {
      json request;  // with the target's path to be filled in
      json changed;  // the answer when the method changes the file
    } methods[] = {
        {Request({"fs_write", "", "text"}), Result(4)},
        {Request({"fs_copy", source.string(), ""}), Result(1)},
        {Request({"fs_arhive_write", "", "n.txt", "text"}), Result(1)},
    };
    for (auto& m : methods) {
      SCOPED_TRACE(std::string(c.what) + ": " + m.request[0].get<std::string>());
      CTempFolder folder;
      const fs::path target = c.make(folder.Path());
      const auto before = NamesIn(folder.Path());
      struct stat status {};
      const bool exists = stat(target.c_str(), &status) == 0;
      m.request[m.request[0] == "fs_copy" ? 2 : 1] = target.string();
      EXPECT_EQ(Ask({m.request}, app), std::vector<json>{c.changes ? m.changed : Result(0)});
      EXPECT_EQ(NamesIn(folder.Path()), before) << "no name added or removed";
      if (!exists) {
        EXPECT_TRUE(fs::is_symlink(target)) << "still the link";
        continue;
      }
      const std::string now = ReadFileBytes(target);
      EXPECT_EQ(now != old, c.changes);
      struct stat after {};
      ASSERT_EQ(stat(target.c_str(), &after), 0);
      EXPECT_EQ(after.st_uid, status.st_uid);
      EXPECT_EQ(after.st_gid, status.st_gid);
      EXPECT_EQ(after.st_nlink, status.st_nlink);
      if (status.st_nlink > 1) {
        EXPECT_EQ(ReadFileBytes(folder.Path() / "other name.zip"), now) << "still one file";
      }
    }
  }
}

}  // namespace
