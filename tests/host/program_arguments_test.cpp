#include "host/bridge/program_arguments.h"

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

struct Case {
  std::vector<std::string> m_arguments;
  std::string m_expected;  // windows-1251
};

const Case kCases[] = {
    {{}, ""},
    {{"one", "two words", "  padded  "}, "one\ntwo words\npadded\n"},
    // Only ASCII white space is trimmed, inside an argument nothing is.
    {{" \t\r\n\v\fx y\t\v\f\r\n "}, "x y\n"},
    {{"   ", ""}, "\n\n"},
    // Cyrillic converts; a windows-1251 letter or no-break space at either end stays.
    {{"Привет"}, "\xCF\xF0\xE8\xE2\xE5\xF2\n"},
    {{" \xC2\xA0я\xC2\xA0 "}, "\xA0\xFF\xA0\n"},
    // What windows-1251 lacks becomes "?", as does a byte that is no UTF-8; a "?" at an end stays.
    {{"中文"}, "??\n"},
    {{" 中 "}, "?\n"},
    {{"a\xFF"}, "a?\n"},
};

TEST(FormatCommandLineText, ConvertsTrimsAndEndsEachArgumentWithALineFeed) {
  for (const auto& c : kCases) {
    EXPECT_EQ(FormatCommandLineText(c.m_arguments), c.m_expected)
        << ::testing::PrintToString(c.m_arguments);
  }
}

TEST(FormatCommandLineText, ReadsTheRecordedArguments) {
  RecordProgramArguments({"a", " b "});
  EXPECT_EQ(FormatCommandLineText(RecordedProgramArguments()), "a\nb\n");
  RecordProgramArguments({});
  EXPECT_EQ(RecordedProgramArguments().size(), 0u);
}

// The headless host takes the arguments after "--" as its command line; its own options never
// reach the page, and without "--" there is none.
TEST(HeadlessBridgeCommandLine, ReportsTheArgumentsAfterTheDoubleDash) {
  CTempFolder app;
  std::string bridge = ProgramPath("kestrane-bridge");
  std::string request = "[\"system_getCmdLine\"]\n";
  EXPECT_EQ(RunChild({bridge, "--app-dir", app.Path().string()}, request).m_output,
            "{\"result\":\"\"}\n");
  EXPECT_EQ(RunChild({bridge, "--app-dir", app.Path().string(), "--", "one", "two words",
                      "  padded  ", "--app-dir", "Кошка", "中"},
                     request)
                .m_output,
            "{\"result\":\"one\\ntwo words\\npadded\\n--app-dir\\nКошка\\n?\\n\"}\n");
  // Quotes and backslashes arrive as written, on Windows through the quoting of one command line.
  const std::vector<std::string> awkward = {"a\"b", "C:\\dir\\", "back\\\\\"slash", "x\\y", ""};
  std::vector<std::string> argv = {bridge, "--app-dir", app.Path().string(), "--"};
  argv.insert(argv.end(), awkward.begin(), awkward.end());
  EXPECT_EQ(RunChild(argv, request).m_output,
            R"({"result":"a\"b\nC:\\dir\\\nback\\\\\"slash\nx\\y\n\n"})"
            "\n");
  EXPECT_EQ(RunChild({bridge, "stray"}, request).m_exitStatus, 2);
}

}  // namespace
