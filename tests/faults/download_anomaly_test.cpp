// Every file and folder call of a download fails in turn: the target writes, the report
// rewrites, the resume record and the deletion of the finished task. A failed run keeps its
// task, names the cause on standard error, leaves no mixed report and a target that the next
// run completes. A task is gone only with its DONE report written.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "downloader/download_sequencer.h"
#include "platform/code_page.h"
#include "platform/message_loop.h"
#include "tests/downloader/recording_window.h"
#include "tests/downloader/task_files.h"
#include "tests/faults/anomaly_table.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A report as the downloader writes it, whichever its status: never a piece of two.
bool AWholeReport(const std::string& report) {
  return report.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n  <REPORT guid=\"") &&
         report.ends_with("</BYTES_TOTAL>\n  </REPORT>\n") &&
         report.find("</REPORT>") == report.size() - 10;
}

constexpr const char* kDone = R"(<STATUS cname="DONE">)";

TEST(Anomalies, EveryCallOfADownloadFailsInTurnAndTheNextRunCompletesIt) {
  CTestHttpServer server;
  // Three chunks: target writes after the first, between and at the end.
  const std::string source = PatternBytes(120000);
  server.AddFile("data.bin", source);
  CTempFolder app;
  const fs::path tasks = app.Path() / "tasks", targets = app.Path() / "targets";
  const std::string task = TaskXml("g", targets.string(), server.Url("/files/data.bin"), "n");

  const CAnomalyOperation download{
      "download",
      [&](const fs::path&) {
        fs::create_directories(tasks);
        fs::create_directories(targets);
        WriteFileBytes(tasks / "task.xml", task);
      },
      [&] {
        CRecordingWindow window;
        // No progress between the first chunk and the last: the same reports every run.
        CDownloadSequencer sequencer(window, 0ms, 10s, 1h);
        testing::internal::CaptureStderr();
        sequencer.Initialise({"downloader", "updates_dir=" + tasks.string() + "/"});
        const bool ended = platform::RunMessagesUntil([&] { return window.m_destroyed; }, 60s);
        std::string standardError = testing::internal::GetCapturedStderr();
        const std::string errorText = platform::AnsiToUtf8(sequencer.Run().m_errorText);
        // Done: the target whole, the DONE report written and the task gone. A LOADING report
        // that cannot be rewritten keeps its last whole text and the run goes on.
        const bool done = ended && standardError.empty() && errorText.empty() &&
                          !fs::exists(tasks / "task.xml") &&
                          ReadFileBytes(targets / "data.bin") == source &&
                          ReadFileBytes(tasks / "task.xml.rep").find(kDone) != std::string::npos;
        return COutcome{done, standardError + errorText};
      },
      true,
      [&](const CFolderState& after) {
        // The report, when one could be written, is whole. A failed run keeps its task and a
        // target that is missing or holds the start of the file, for the next run to resume,
        // also when the download was complete and only its DONE report could not be written.
        // A run that is done leaves the state intended, DONE report and all.
        for (const auto& [name, bytes] : after) {
          const bool allowed = name == "tasks/" || name == "targets/" ||
                               (name == "tasks/task.xml" && bytes == task) ||
                               (name == "tasks/task.xml.rep" && AWholeReport(bytes)) ||
                               (name == "targets/data.bin" && source.starts_with(bytes));
          if (!allowed) {
            return false;
          }
        }
        return after.contains("tasks/task.xml");
      }};

  const auto started = std::chrono::steady_clock::now();
  CAnomalyTally tally = RunAnomalies(download, app.Path());
  std::string calls;
  for (const auto& [kind, count] : tally.m_calls) {
    if (count != 0) {
      calls += std::string(KindName(kind)) + " " + std::to_string(count) + ", ";
    }
  }
  std::printf("download: %llu cases, %llu reported, %llu recovered; %s\n%.1f s\n",
              static_cast<unsigned long long>(tally.m_cases),
              static_cast<unsigned long long>(tally.m_reportedFailures),
              static_cast<unsigned long long>(tally.m_recovered), calls.c_str(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
