// The demo script (demo/bridge-demo.jsonl, which scripts/bridge-demo.sh runs) answers the same
// on every system. Its answers are recorded once, from the Linux build, in
// demo/bridge-demo.answers.jsonl with the program folder written as @DEMO@, as in the requests;
// each build's kestrane-bridge must give them again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
  }
  return lines;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

TEST(BridgeDemo, AnswersAsRecordedOnLinux) {
  const std::filesystem::path demo = std::filesystem::path(KESTRANE_SOURCE_DIR) / "demo";
  const std::vector<std::string> requests = ReadLines(demo / "bridge-demo.jsonl");
  const std::vector<std::string> expected = ReadLines(demo / "bridge-demo.answers.jsonl");
  ASSERT_FALSE(requests.empty());

  // The folder as it stands inside a JSON string: a Windows path's backslashes are escaped.
  CTempFolder app;
  const std::string folder = app.Path().string();
  const std::string inJson = nlohmann::json(folder).dump();
  const std::string escaped = inJson.substr(1, inJson.size() - 2);
  std::vector<std::string> sent;
  for (std::string request : requests) {
    ReplaceAll(request, "@DEMO@", escaped);
    sent.push_back(request);
  }
  std::vector<std::string> answers = RunBridge(sent, folder);
  // Paths aside: the folder as an answer names it, with the system's separator after it.
  const std::string withSeparator = nlohmann::json(app.Slashed()).dump();
  const std::string escapedWithSeparator = withSeparator.substr(1, withSeparator.size() - 2);
  for (std::string& answer : answers) {
    ReplaceAll(answer, escapedWithSeparator, "@DEMO@/");
    ReplaceAll(answer, escaped, "@DEMO@");
  }
  EXPECT_EQ(answers, expected);
}

}  // namespace
