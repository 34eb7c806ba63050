// The file services as a page reaches them: through kestrane-bridge, a child process.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/files/bridge_requests.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(FileBridge, TwoLogCallsWriteTwoLinesInTheRunsLogFile) {
  CTempFolder app;
  auto answers = Ask({Request({"fs_log", "first"}), Request({"fs_log", "Мир 50% done"})}, app);
  EXPECT_EQ(answers, (std::vector<json>{json::object(), json::object()}));
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(app.Path() / "Log")) {
    logs.push_back(entry.path());
  }
  ASSERT_EQ(logs.size(), 1u);
  // std::regex: GoogleTest's own on Windows knows no bracket expressions.
  EXPECT_TRUE(std::regex_match(logs[0].filename().string(), std::regex("20[0-9]{12}\\.log")))
      << logs[0];
  const std::string log = ReadFileBytes(logs[0]);
  EXPECT_TRUE(std::regex_match(log, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\tfirst\r\n"
                                               "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\t\xCC\xE8\xF0 50% "
                                               "done\r\n")))
      << log;
}

TEST(FileBridge, ListingModes) {
  CTempFolder app;
  CTempFolder folder;
  folder.Write("a.txt", "");
  folder.Write(".config", "");
  fs::create_directory(folder.Path() / "sub");
  std::string path = folder.Path().string();
  auto answers = Ask(
      {Request({"fs_list", path, 0}), Request({"fs_list", path, 1}), Request({"fs_list", path, 2}),
       Request({"fs_list", path, 3}), Request({"fs_list", path, -1})},
      app);
  EXPECT_EQ(answers, (std::vector<json>{Result("a.txt\nsub\n"), Result("sub\n"),
                                        Result(".config\na.txt\n"), Result(""), Result("")}));
}

TEST(FileBridge, CopyWithoutAWindow) {
  CTempFolder app;
  auto source = app.Write("source", "copied bytes");
  auto answers = Ask({Request({"fs_copy", source.string(), app.Slashed() + "target"}),
                      Request({"fs_copy", app.Slashed() + "missing", app.Slashed() + "other"})},
                     app);
  EXPECT_EQ(answers, (std::vector<json>{Result(1), Result(0)}));
  EXPECT_EQ(app.Read("target"), "copied bytes");
  EXPECT_FALSE(fs::exists(app.Path() / "other"));
}

TEST(FileBridge, AReadOnlyFileIsNeitherDeletedNorMovedOnto) {
  CTempFolder app;
  CTempFolder folder;
  const fs::path readOnly = folder.Write("read-only.txt", "kept");
  fs::permissions(readOnly, fs::perms::owner_read);
  folder.Write("other.txt", "other");
  const std::string base = folder.Slashed();
  EXPECT_EQ(Ask({Request({"fs_del", base + "read-only.txt"}),
                 Request({"fs_move", base + "other.txt", base + "read-only.txt"}),
                 Request({"fs_move", base + "read-only.txt", base + "moved.txt"})},
                app),
            (std::vector<json>{Result(0), Result(0), Result(1)}))
      << "moved itself, as a read-only file can be";
  EXPECT_EQ(folder.Read("moved.txt"), "kept");
  EXPECT_EQ(folder.Read("other.txt"), "other");
}

}  // namespace
