// kestrane-bridge as a user runs it: a child process fed JSON lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

TEST(HeadlessBridge, AnswersEveryLineInOrder) {
  CTempFolder app;
  CTempFolder work;
  auto answers = RunBridge({R"(["fs_setRoot",""])", R"(["FS_CREATE","x"])",
                            R"(["fs_file_exist","x"])", R"(["fs_list"])"},
                           app.Path().string(), work.Path().string());
  EXPECT_EQ(answers, (Lines{nlohmann::json({{"result", app.Slashed()}}).dump(), R"({"result":1})",
                            R"({"result":0})", R"({"error":"DISP_E_PARAMNOTOPTIONAL"})"}));
  EXPECT_TRUE(std::filesystem::is_directory(app.Path() / "x"));
}

TEST(HeadlessBridge, CyrillicTextRoundTripsThroughAFile) {
  CTempFolder app;
  // With "/", which Windows takes too: the path stands in JSON text unescaped.
  std::string path = app.Path().generic_string() + "/Текст.txt";
  auto answers =
      RunBridge({R"(["fs_write",")" + path + R"(","Мир\r\nline"])", R"(["fs_read","Текст.txt",""])",
                 R"(["fs_write",")" + path + R"(","Дом"])"},
                app.Path().string());
  EXPECT_EQ(answers, (Lines{R"({"result":12})", R"({"result":"Мир\r\nline"})", R"({"result":6})"}));
  EXPECT_EQ(app.Read("Текст.txt"), "Дом");
}

TEST(HeadlessBridge, BadInputNeverStopsIt) {
  CTempFolder app;
  std::string huge(1 << 20, 'y');
  auto answers = RunBridge({"{not json", R"(["no_such_method"])", R"([")" + huge + R"("])",
                            R"(["fs_del", [1]])", R"(["fs_file_exist", "/"])"},
                           app.Path().string());
  EXPECT_EQ(answers, (Lines{R"({"error":"bad request"})", R"({"error":"DISP_E_UNKNOWNNAME"})",
                            R"({"error":"DISP_E_UNKNOWNNAME"})", R"({"error":"bad request"})",
                            R"({"result":1})"}));
}

}  // namespace
