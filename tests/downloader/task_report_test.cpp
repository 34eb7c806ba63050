#include "downloader/task_report.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/code_page.h"
#include "tests/downloader/task_files.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(FormatTaskReport, WritesTheSixLinesByteForByte) {
  DownloadRun run;
  run.m_task.m_guid = "6F9619FF-8B86-D011-B42D-00CF4FC964FF";
  EXPECT_EQ(FormatTaskReport(run, ReportStatus::Loading, 100, 97, 1700000000),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "  <REPORT guid=\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\" update=\"1700000000\"> \n"
            "    <STATUS cname=\"LOADING\"><![CDATA[]]></STATUS>\n"
            "    <BYTES_LOADED>100</BYTES_LOADED>\n"
            "    <BYTES_TOTAL>97</BYTES_TOTAL>\n"
            "  </REPORT>\n");
  run.m_errorText = "ignored unless ERROR";
  EXPECT_NE(FormatTaskReport(run, ReportStatus::Done, 97, 97, -5)
                .find("  <REPORT guid=\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\" update=\"-5\"> \n"
                      "    <STATUS cname=\"DONE\"><![CDATA[]]></STATUS>\n"),
            std::string::npos);
  // Counts are whole decimal numbers, past 32 bits too (6 TiB in KiB).
  EXPECT_NE(FormatTaskReport(run, ReportStatus::Done, 6442450944, 6442450944, 0)
                .find("    <BYTES_LOADED>6442450944</BYTES_LOADED>\n"
                      "    <BYTES_TOTAL>6442450944</BYTES_TOTAL>\n"),
            std::string::npos);
}

TEST(WriteTaskReport, WritesUtf8WithValuesUnescaped) {
  CTempFolder folder;
  DownloadRun run;
  run.m_reportPath = folder.Slashed() + "a.xml.rep";
  run.m_task.m_guid = "a&b<c";
  run.m_errorText = platform::Utf8ToAnsi("Прервано пользователем & <x>");
  ASSERT_TRUE(WriteTaskReport(run, ReportStatus::Error, 50, 71680));
  ExpectReport(folder.Read("a.xml.rep"), "a&b<c", ExpectedStatus::Error,
               "Прервано пользователем & <x>", 50, 71680);
  // Rewritten whole, never appended to.
  ASSERT_TRUE(WriteTaskReport(run, ReportStatus::Done, 1, 2));
  ExpectReport(folder.Read("a.xml.rep"), "a&b<c", ExpectedStatus::Done, "", 1, 2);
}

TEST(WriteTaskReport, AReportThatCannotBeOpenedWritesNothingAndSaysWhy) {
  CTempFolder folder;
  DownloadRun run;
  EXPECT_FALSE(WriteTaskReport(run, ReportStatus::Done, 0, 100));  // no path yet
  run.m_reportPath = folder.Slashed() + "missing/a.xml.rep";
  auto written = WriteTaskReport(run, ReportStatus::Done, 0, 100);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), platform::CError::System(ENOENT)) << written.error().Describe();
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
