#include "downloader/task_report.h"

#include "common/convert_charset.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace {

std::string StatusLine(const DownloadRun& run, ReportStatus status) {
  switch (status) {
    case ReportStatus::Loading:
      return R"(<STATUS cname="LOADING"><![CDATA[]]></STATUS>)";
    case ReportStatus::Done:
      return R"(<STATUS cname="DONE"><![CDATA[]]></STATUS>)";
    case ReportStatus::Error:
      break;
  }
  // Inserted as it is: the reader takes the CDATA section verbatim.
  return R"(<STATUS cname="ERROR"><![CDATA[)" + run.m_errorText + "]]></STATUS>";
}

}  // namespace

std::string FormatTaskReport(const DownloadRun& run, ReportStatus status, std::int64_t loaded,
                             std::int64_t total, std::int32_t updateTime) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The space before the line feed belongs to the format that readers of reports know.
  text += "  <REPORT guid=\"" + run.m_task.m_guid + "\" update=\"" + std::to_string(updateTime) +
          "\"> \n";
  text += "    " + StatusLine(run, status) + "\n";
  text += "    <BYTES_LOADED>" + std::to_string(loaded) + "</BYTES_LOADED>\n";
  text += "    <BYTES_TOTAL>" + std::to_string(total) + "</BYTES_TOTAL>\n";
  text += "  </REPORT>\n";
  return text;
}

platform::CResult<void> WriteTaskReport(const DownloadRun& run, ReportStatus status,
                                        std::int64_t loaded, std::int64_t total) {
  auto updateTime = static_cast<std::int32_t>(platform::SecondsSinceEpoch());
  std::string utf8 = ConvertCharset(
      kCharsetWindows1251, FormatTaskReport(run, status, loaded, total, updateTime), kCharsetUtf8);
  // Rewritten in place rather than emptied first: the report changes after every chunk, and
  // emptying a file frees its blocks, which some file systems make costly (discards, flushes).
  return platform::OverwriteFile(run.m_reportPath, utf8);
}
