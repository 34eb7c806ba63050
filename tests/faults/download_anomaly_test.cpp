// Every file and folder call of a download fails in turn: the target writes, the report
// rewrites, the resume record and the deletion of the finished task. A failed run keeps its
// task, names the cause on standard error, leaves no mixed report and a target that the next
// run completes. A task is gone only with its DONE report written. The same for every call of
// taking the start-up's single-instance lock: a start is refused with its cause or goes on,
// never as a second instance.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "downloader/download_sequencer.h"
#include "downloader/single_instance.h"
#include "platform/code_page.h"
#include "platform/instance_checker.h"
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

  RunAnomalyTable({download}, app.Path());
}

// The variables that choose where the single-instance lock lives, put back as they were when
// the object goes.
class CLockFolderVariables {
 public:
  CLockFolderVariables() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      m_saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~CLockFolderVariables() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      Set(kNames[i], m_saved[i]);
    }
  }
  CLockFolderVariables(const CLockFolderVariables&) = delete;
  CLockFolderVariables& operator=(const CLockFolderVariables&) = delete;

  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  static constexpr const char* kNames[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
  std::vector<std::optional<std::string>> m_saved;
};

// Every call of taking the downloader's single-instance lock fails in turn, in the start-up as
// the program makes it: a lock that cannot be had refuses the start and says why, an
// interrupted call is made again, and a start while an instance runs hands over to that one,
// never running beside it.
TEST(Anomalies, EveryCallOfTakingTheSingleInstanceLockFailsInTurnAndNoSecondInstanceRuns) {
  CTempFolder app;
  const fs::path root = app.Path();
  CLockFolderVariables variables;
  // The instance already running, for the row that starts a second one.
  std::optional<platform::CInstanceChecker> running;
  int activations = 0;
  // The start-up's checker outlives the run, as the program's does until it registers: only
  // the calls of the start-up are counted.
  std::optional<platform::CInstanceChecker> starting;

  // The environment of a user with a runtime folder (or none), its cache inside `root`.
  const auto environment = [&](bool runtimeFolder) {
    starting.reset();
    running.reset();
    CLockFolderVariables::Set(
        "XDG_RUNTIME_DIR", runtimeFolder ? std::optional((root / "run").string()) : std::nullopt);
    CLockFolderVariables::Set("XDG_CACHE_HOME", (root / "cache").string());
    CLockFolderVariables::Set("HOME", (root / "home").string());
  };
  const auto makeRuntimeFolder = [&] {
    fs::create_directory(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
  };
  // One start-up; done when it gives `wanted` and says nothing.
  const auto start = [&](StartVerdict wanted) {
    starting.emplace("Downloader");
    const int before = activations;
    testing::internal::CaptureStderr();
    const StartVerdict verdict = CheckSingleInstance(*starting, "a private folder");
    const std::string said = testing::internal::GetCapturedStderr();
    if (verdict == StartVerdict::HandedOver) {
      EXPECT_TRUE(platform::RunMessagesUntil([&] { return activations > before; }, 10s))
          << "the running instance is asked to raise its window";
    }
    return COutcome{verdict == wanted && said.empty(), said};
  };

  const std::vector<CAnomalyOperation> operations = {
      {"instance lock, runtime folder",
       [&](const fs::path&) {
         environment(true);
         makeRuntimeFolder();
       },
       [&] { return start(StartVerdict::Run); }},
      {"instance lock, cache folder", [&](const fs::path&) { environment(false); },
       [&] { return start(StartVerdict::Run); }, true,
       [](const CFolderState& after) {
         // A start refused half way may leave the folders it made, empty, for the next one.
         const CFolderState made = {{"cache/", ""}, {"cache/kestrane/", ""}};
         return std::includes(made.begin(), made.end(), after.begin(), after.end());
       }},
      {"instance lock, one running",
       [&](const fs::path&) {
         environment(true);
         makeRuntimeFolder();
         running.emplace("Downloader");
         ASSERT_TRUE(running->Lock());
         ASSERT_TRUE(running->RegisterInstance([&] { ++activations; }));
       },
       [&] { return start(StartVerdict::HandedOver); },
       true,
       {},
       false},
  };
  RunAnomalyTable(operations, root);
}

}  // namespace
