// The report writer's inputs: any guid, error text and counts give six lines of the fixed
// frame, and the UTF-8 file text converts back to exactly the report built.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/convert_charset.h"
#include "downloader/task_report.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 17) {
    return 0;
  }
  std::int64_t loaded, total;
  std::memcpy(&loaded, data, 8);
  std::memcpy(&total, data + 8, 8);
  auto status = static_cast<ReportStatus>(data[16] % 3);
  std::string rest(reinterpret_cast<const char*>(data + 17), size - 17);
  // Values inside the programs are narrow strings: they end at a zero byte.
  std::string guid = rest.substr(0, rest.find('\0'));
  std::string errorText = rest.size() > guid.size() ? rest.substr(guid.size() + 1) : "";
  errorText = errorText.substr(0, errorText.find('\0'));

  DownloadRun run;
  run.m_task.m_guid = guid;
  run.m_errorText = errorText;
  std::string report = FormatTaskReport(run, status, loaded, total, 1700000000);
  FUZZ_CHECK(report.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n  <REPORT guid=\"", 0) == 0);
  const std::string tail = "</BYTES_TOTAL>\n  </REPORT>\n";
  FUZZ_CHECK(report.size() > tail.size() &&
             report.compare(report.size() - tail.size(), tail.size(), tail) == 0);
  FUZZ_CHECK(report.find("update=\"1700000000\">") != std::string::npos);
  if (status == ReportStatus::Error) {
    FUZZ_CHECK(report.find("<![CDATA[" + errorText + "]]>") != std::string::npos);
  }
  // Without the one byte that windows-1251 leaves unassigned, the file text converts back whole.
  if (report.find('\x98') == std::string::npos) {
    std::string utf8 = ConvertCharset(kCharsetWindows1251, report, kCharsetUtf8);
    FUZZ_CHECK(ConvertCharset(kCharsetUtf8, utf8, kCharsetWindows1251) == report);
  }
  return 0;
}
