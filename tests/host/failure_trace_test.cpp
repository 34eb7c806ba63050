// The page author's failure trace in the real kestrane: a failed call warns in the calling
// page's console with KESTRANE_INSPECTOR=1 only, KESTRANE_TRACE=1 writes every call to standard
// error with its duration, and what the page's script gets back never changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/host/kestrane_program.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// The page keeps what reaches its own console.warn, then makes a failing call, a successful one
// and a failing one with a long argument, and reports the results and the warnings.
constexpr const char* kPage = R"(<script>
var warnings = [];
// The report goes through fs_write, in windows-1251, which has no arrow.
console.warn = function (text) { warnings.push(String(text).replace("→", "->")); };
var x = window.external;
var missing = root + "missing-folder/a.txt";
var results = [
  x.fs_write(missing, "text"),
  x.fs_write(root + "written.txt", "text"),
  x.fs_del(root + "missing-folder/" + "ж".repeat(300)),
  x.fs_file_exist(missing)
];
report("trace", JSON.stringify({results: results, warnings: warnings}));
x.app_terminate();
</script>)";

struct CTraced {
  std::string m_root;  // the program folder, with its "/"
  std::vector<int> m_results;
  std::vector<std::string> m_warnings;
  std::string m_standardError;
};

CTraced RunPage(const std::vector<std::string>& environment) {
  // A Cyrillic folder: a cause names it as the page wrote it.
  CKestraneProgram program("Папка программы");
  program.AddPage("content.htm", kPage);
  const fs::path standardError = program.Folder() / "stderr.txt";
  program.RedirectStandardError(standardError);
  program.Start(environment);
  nlohmann::json reported = nlohmann::json::parse(program.Result("trace"));
  EXPECT_EQ(program.WaitForExit(), 0);
  return {program.Folder().string() + "/", reported["results"].get<std::vector<int>>(),
          reported["warnings"].get<std::vector<std::string>>(), ReadFileBytes(standardError)};
}

TEST(FailureTrace, AFailedCallWarnsInThePageOnlyWithTheInspectorAndItsResultStaysTheSame) {
  const std::vector<int> expected{0, 4, 0, 0};
  CTraced plain = RunPage({});
  EXPECT_EQ(plain.m_results, expected);
  EXPECT_EQ(plain.m_warnings, std::vector<std::string>{});
  EXPECT_EQ(plain.m_standardError.find("fs_write"), std::string::npos) << plain.m_standardError;

  CTraced inspected = RunPage({"KESTRANE_INSPECTOR=1"});
  EXPECT_EQ(inspected.m_results, expected);
  // The two failures, in order; the successful write and the plain "no" of fs_file_exist warn
  // nothing.
  ASSERT_EQ(inspected.m_warnings.size(), 2u);
  const std::string& write = inspected.m_warnings[0];
  EXPECT_TRUE(write.starts_with("fs_write(\"")) << write;
  EXPECT_NE(write.find("missing-folder/a.txt\", \"text\") -> 0: "), std::string::npos) << write;
  EXPECT_NE(write.find("No such file or directory"), std::string::npos) << write;
  EXPECT_NE(write.find(inspected.m_root + "missing-folder", write.find("-> 0: ")),
            std::string::npos)
      << write;
  // A long argument is cut to 200 characters (not bytes: each "ж" is two).
  const std::string& del = inspected.m_warnings[1];
  EXPECT_TRUE(del.starts_with("fs_del(\"")) << del;
  // The cut shows after the closing quote.
  EXPECT_NE(del.find("ж\"…) -> 0: "), std::string::npos) << del;
  const std::size_t quote = del.find('"');
  const std::size_t end = del.find("\"…)");
  ASSERT_NE(end, std::string::npos);
  const std::string cut = del.substr(quote + 1, end - quote - 1);
  std::size_t characters = 0;
  for (unsigned char c : cut) {
    characters += (c & 0xC0) != 0x80;
  }
  EXPECT_EQ(characters, 200u) << cut;
  EXPECT_EQ(inspected.m_standardError.find("fs_write"), std::string::npos);
}

TEST(FailureTrace, TheCallTraceWritesEveryCallWithItsDurationToStandardError) {
  CTraced traced = RunPage({"KESTRANE_TRACE=1"});
  EXPECT_EQ(traced.m_results, (std::vector<int>{0, 4, 0, 0}));
  EXPECT_EQ(traced.m_warnings, std::vector<std::string>{});
  std::vector<std::string> lines;
  std::istringstream stream(traced.m_standardError);
  for (std::string line; std::getline(stream, line);) {
    if (line.starts_with("kestrane: ")) {
      lines.push_back(line);
    }
  }
  auto traced_line = [&](const std::string& wanted) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(wanted) != std::string::npos;
    });
  };
  // The harness's fs_setRoot, the four calls, the report and app_terminate, each with "(N µs)".
  auto failed = traced_line("missing-folder/a.txt\", \"text\") → 0: ");
  ASSERT_NE(failed, lines.end()) << traced.m_standardError;
  EXPECT_NE(failed->find("No such file or directory"), std::string::npos) << *failed;
  auto written = traced_line("written.txt\", \"text\") → 4 (");
  ASSERT_NE(written, lines.end()) << traced.m_standardError;
  EXPECT_NE(traced_line("fs_file_exist("), lines.end());
  EXPECT_NE(traced_line("app_terminate() → undefined ("), lines.end());
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.ends_with(" µs)")) << line;
  }
}

}  // namespace
