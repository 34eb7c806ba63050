// Whole runs of the downloader's core, headless: a recording window, the real worker thread and
// the local test server, with the messages pumped until the run ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "downloader/download_sequencer.h"
#include "downloader/resume_record.h"
#include "http/http_client.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/message_loop.h"
#include "platform/result.h"
#include "platform/system_call_faults.h"
#include "tests/downloader/recording_window.h"
#include "tests/downloader/task_files.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DownloadRunTest : public testing::Test {
 protected:
  // Runs the core with `arguments` until its window is destroyed.
  void Run(const std::vector<std::string>& arguments,
           std::chrono::milliseconds pause = kPauseAfterChunk,
           std::chrono::seconds stallTimeout = kDownloadStallTimeout) {
    CDownloadSequencer sequencer(m_window, pause, stallTimeout, m_progressInterval);
    m_window.m_onCaption = [&](const std::string& caption) {
      // A report that is no regular file (a FIFO) is not read: opening it would wait.
      if (caption.find(" [") != std::string::npos &&
          fs::is_regular_file(platform::AnsiToUtf8(sequencer.Run().m_reportPath))) {
        m_loadingReports.push_back(ReadFileBytes(sequencer.Run().m_reportPath));
        if (m_stopAtProgress && m_loadingReports.size() == m_stopAtProgress) {
          sequencer.OnStop();
          sequencer.OnStop();  // a second press changes nothing
        }
        if (m_onProgressCaption) {
          m_onProgressCaption(sequencer);
        }
      }
    };
    const auto start = std::chrono::steady_clock::now();
    sequencer.Initialise(arguments);
    ASSERT_TRUE(platform::RunMessagesUntil([&] { return m_window.m_destroyed; }, 60s));
    m_elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    m_errorText = platform::AnsiToUtf8(sequencer.Run().m_errorText);
  }

  // The counts (KiB) that the progress captions showed, in order.
  std::vector<int> ShownKiB() const {
    std::vector<int> shown;
    for (const auto& caption : m_window.m_captions) {
      if (auto open = caption.rfind(" ["); open != std::string::npos) {
        shown.push_back(std::stoi(caption.substr(open + 2)));
      }
    }
    return shown;
  }

  // A download whose chunks, reported one by one, would show `perChunkKiB` of `totalKiB` shows
  // only some of them: the first at once, the last always, the others in order, no more often
  // than the progress interval allows. Every caption names the task; the report read at each
  // caption is LOADING with the caption's counts.
  void ExpectShownProgress(const std::string& guid, const std::string& name,
                           const std::vector<int>& perChunkKiB, int totalKiB) {
    const std::vector<int> shown = ShownKiB();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), perChunkKiB.front());
    EXPECT_EQ(shown.back(), perChunkKiB.back());
    auto next = perChunkKiB.begin();
    for (int count : shown) {
      next = std::find(next, perChunkKiB.end(), count);
      ASSERT_NE(next, perChunkKiB.end()) << count << " is out of order or no chunk's count";
      ++next;
    }
    // The first chunk is shown outside the interval; a tick may fall on the last one.
    EXPECT_LE(shown.size(), static_cast<std::size_t>(m_elapsed / m_progressInterval) + 2);
    ASSERT_EQ(m_loadingReports.size(), shown.size());
    std::vector<std::string> captions = {name};
    for (std::size_t i = 0; i < shown.size(); ++i) {
      ExpectReport(m_loadingReports[i], guid, ExpectedStatus::Loading, "", shown[i], totalKiB);
      captions.push_back(name + " [" + std::to_string(shown[i]) + " из " +
                         std::to_string(totalKiB) + "]");
    }
    EXPECT_EQ(m_window.m_captions, captions);
  }

  void RunFolder(std::chrono::milliseconds pause = kPauseAfterChunk) {
    Run({"downloader", "updates_dir=" + m_tasks.Slashed()}, pause);
  }

  void AddTask(const std::string& file, const std::string& guid, const std::string& url,
               const std::string& name = "Файл") {
    m_tasks.Write(file, TaskXml(guid, m_targets.Path().string(), url, name));
  }

  // Puts the first `size` bytes of `source` (which /files/data.bin serves) in the target
  // `name`, as a run that stopped there leaves it: with the record of the answer they came from.
  void WritePartialTarget(const std::string& name, const std::string& source, std::size_t size) {
    const fs::path path = m_targets.Write(name, source.substr(0, size));
    auto file = platform::CFile::OpenForAppending(path.string());
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(KeepResumeRecord(*file, {m_server.ETagOf("data.bin"), source.size()}).has_value());
  }

  std::string Report(const std::string& taskFile) const { return m_tasks.Read(taskFile + ".rep"); }
  bool TaskFileExists(const std::string& taskFile) const {
    return fs::exists(m_tasks.Path() / taskFile);
  }

  CTestHttpServer m_server;
  CTempFolder m_tasks;
  CTempFolder m_targets;
  CRecordingWindow m_window;
  std::vector<std::string> m_loadingReports;  // the report as each progress caption saw it
  std::size_t m_stopAtProgress = 0;           // press Stop at this progress message (1 = first)
  // Called after the report has been read at each progress caption.
  std::function<void(CDownloadSequencer&)> m_onProgressCaption;
  std::chrono::milliseconds m_progressInterval = kProgressInterval;
  std::chrono::milliseconds m_elapsed{0};  // of the last Run
  std::string m_errorText;
};

struct SizeCase {
  std::size_t m_size;
  std::vector<int> m_progressKiB;  // LOADING counts, chunk by chunk
  int m_totalKiB;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.m_size << " bytes";
}

class DownloadSizes : public DownloadRunTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(DownloadSizes, ReportsTheFirstAndLastChunkAndEndsDoneWithTheWholeFile) {
  const SizeCase& c = GetParam();
  std::string source = PatternBytes(c.m_size);
  m_server.AddFile("data.bin", source);
  AddTask("task.xml", "guid-1", m_server.Url("/files/data.bin"), "Обновление");
  RunFolder();

  EXPECT_EQ(m_targets.Read("data.bin"), source);
  EXPECT_FALSE(TaskFileExists("task.xml"));
  EXPECT_EQ(m_errorText, "");
  ExpectReport(Report("task.xml"), "guid-1", ExpectedStatus::Done, "", c.m_totalKiB, c.m_totalKiB);
  EXPECT_EQ(m_window.m_ranges, std::vector<std::int64_t>{c.m_totalKiB});
  EXPECT_EQ(m_window.ProgressPosition(), 0) << "set back after the DONE report";
  EXPECT_TRUE(m_window.m_outOfTheWay);
  ExpectShownProgress("guid-1", "Обновление", c.m_progressKiB, c.m_totalKiB);

  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "GET");
  EXPECT_EQ(HeaderValue(requests[0], "Range"), "") << "nothing to resume";
  EXPECT_EQ(HeaderValue(requests[0], "Accept"), "*/*");
  EXPECT_EQ(HeaderValue(requests[0], "Cache-Control"), "no-cache");
}

INSTANTIATE_TEST_SUITE_P(Bodies, DownloadSizes,
                         testing::Values(SizeCase{100000, {50, 100}, 97}, SizeCase{500, {50}, 0},
                                         SizeCase{0, {50}, 0}, SizeCase{51200, {50, 100}, 50},
                                         SizeCase{153600, {50, 100, 150, 200}, 150}),
                         [](const auto& info) {
                           return std::to_string(info.param.m_size) + "Bytes";
                         });

TEST_F(DownloadRunTest, SeventyMebibytesShowAndReportTheirTrueTotal) {
  // A sparse file with marks spread through it; the pause is shortened to keep the test quick.
  constexpr std::uintmax_t kSize = 70u << 20;
  fs::path source = m_server.AddFile("big.bin", "");
  fs::resize_file(source, kSize);
  {
    std::fstream marks(source, std::ios::in | std::ios::out | std::ios::binary);
    for (std::uintmax_t at = 12345; at < kSize; at += 7u << 20) {
      marks.seekp(static_cast<std::streamoff>(at));
      marks << "mark " << at;
    }
  }
  AddTask("task.xml", "big", m_server.Url("/files/big.bin"));
  RunFolder(0ms);

  // 71680 KiB: past the 16 bits of a bar's range, which would have kept 6144.
  EXPECT_EQ(m_window.m_ranges, std::vector<std::int64_t>{71680});
  ExpectReport(Report("task.xml"), "big", ExpectedStatus::Done, "", 71680, 71680);
  std::vector<int> perChunkKiB;
  for (std::uintmax_t chunk = 1; chunk <= (kSize / 51200) + 1; ++chunk) {
    perChunkKiB.push_back(static_cast<int>(chunk * 50));
  }
  ExpectShownProgress("big", "Файл", perChunkKiB, 71680);
  EXPECT_EQ(fs::file_size(m_targets.Path() / "big.bin"), kSize);
  EXPECT_TRUE(SameFileBytes(m_targets.Path() / "big.bin", source));
}

TEST_F(DownloadRunTest, ResumesAPartialTargetWithARangeRequest) {
  std::string source = PatternBytes(300000);
  m_server.AddFile("data.bin", source);
  WritePartialTarget("data.bin", source, 102400);
  AddTask("task.xml", "g", m_server.Url("/files/data.bin"));
  RunFolder();

  EXPECT_EQ(m_targets.Read("data.bin"), source);
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(HeaderValue(requests[0], "Range"), "bytes=102400-");
  // The counts are those of the rest: 197600 bytes.
  EXPECT_EQ(m_window.m_ranges, std::vector<std::int64_t>{192});
  ExpectReport(m_loadingReports.back(), "g", ExpectedStatus::Loading, "", 200, 192);
  ExpectReport(Report("task.xml"), "g", ExpectedStatus::Done, "", 192, 192);
}

TEST_F(DownloadRunTest, WholeAnswerToARangeRequestReplacesThePartialTarget) {
  std::string source = PatternBytes(120000);
  m_server.AddFile("data.bin", source);
  WritePartialTarget("data.bin?ignore_range=1", std::string(5000, 'x') + source.substr(5000), 5000);
  AddTask("task.xml", "g", m_server.Url("/files/data.bin?ignore_range=1"));
  RunFolder();

  EXPECT_EQ(m_targets.Read("data.bin?ignore_range=1"), source);
  EXPECT_EQ(HeaderValue(m_server.Requests().at(0), "Range"), "bytes=5000-");
  ExpectReport(Report("task.xml"), "g", ExpectedStatus::Done, "", 117, 117);
}

TEST_F(DownloadRunTest, AnswersThatAreNotTheRestOfTheFileLeaveTargetAndTask) {
  struct Case {
    const char* m_what;
    std::size_t m_partial;  // bytes of the target before the run
    std::string m_query;
  };
  const Case kCases[] = {
      {"206 from byte 0 to a resumed request", 100000, "force_206=0"},
      {"206 starting 1 KiB early", 100000, "force_206=98976"},
      {"206 whose total disagrees with its range", 100000, "range_total=400000"},
      {"206 without a Content-Range", 100000, "content_range="},
      {"206 with a malformed Content-Range", 100000, "content_range=bytes%20100000-"},
      {"206 with a total beyond any file", 100000, "range_total=99999999999999999999"},
      {"206 to a request without Range", 0, "force_206=0&fresh=1"},
      {"Content-Length beyond any file", 100000, "ignore_range=1&fake_length=99999999999999999999"},
      {"Content-Length beyond any file, fresh target", 0, "fake_length=99999999999999999999"},
      {"Content-Length that is not a number", 0, "fake_length=12abc"},
      {"negative Content-Length", 0, "fake_length=-1"},
  };
  const std::string source = PatternBytes(300000);
  m_server.AddFile("data.bin", source);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    m_window = CRecordingWindow();
    const std::string name = "data.bin?" + c.m_query;
    if (c.m_partial != 0) {
      WritePartialTarget(name, source, c.m_partial);
    }
    AddTask("task.xml", "g", m_server.Url("/files/" + name));
    RunFolder();
    EXPECT_NE(Report("task.xml").find("cname=\"ERROR\""), std::string::npos);
    EXPECT_TRUE(TaskFileExists("task.xml"));
    // No target stays no target.
    EXPECT_EQ(fs::exists(m_targets.Path() / name), c.m_partial != 0);
    EXPECT_TRUE(m_targets.Read(name) == source.substr(0, c.m_partial));
    EXPECT_EQ(HeaderValue(m_server.Requests().back(), "Range"),
              c.m_partial ? "bytes=" + std::to_string(c.m_partial) + "-" : "");
  }
}

// Until an answer that fills it has come, a failing task leaves its target exactly as it was: no
// file stays no file, and a file of the user's keeps every byte. Only a 200 whose body has begun
// replaces what the target held, even when the body then breaks off.
TEST_F(DownloadRunTest, AFailingTaskLeavesItsTargetAsItWasUntilAnAnswerFillsIt) {
  CTestHttpServer tls(CTestHttpServer::Tls::SelfSigned);
  const std::string source = PatternBytes(300000);
  m_server.AddFile("data.bin", source);
  tls.AddFile("data.bin", source);
  enum class Before { NoFile, UnrecordedFile, RecordedPartial };
  const struct {
    Before m_before;
    const char* m_what;
  } kTargets[] = {{Before::NoFile, "no file"},
                  {Before::UnrecordedFile, "a file without a record"},
                  {Before::RecordedPartial, "a recorded partial file"}};
  const struct {
    const char* m_what;
    std::string m_url;
    std::string m_text;
    bool m_bodyBegun;  // the target then holds the body's first 70000 bytes
  } kAnswers[] = {
      {"404", m_server.Url("/status/404"), "Ошибка соединения: 404 (Not Found)", false},
      {"500", m_server.Url("/status/500"), "Ошибка соединения: 500 (Internal Server Error)", false},
      {"refused connection", "http://127.0.0.1:1/files/data.bin", "", false},
      {"TLS failure", tls.Url("/files/data.bin"), "", false},
      {"206 that does not start where asked", m_server.Url("/files/data.bin?force_206=1000"), "",
       false},
      {"200 that then drops", m_server.Url("/files/data.bin?ignore_range=1&drop_after=70000"), "",
       true},
  };
  const std::string usersFile(123456, 'u');
  int index = 0;
  for (const auto& target : kTargets) {
    for (const auto& answer : kAnswers) {
      SCOPED_TRACE(std::string(target.m_what) + ", " + answer.m_what);
      const std::string folder = "case" + std::to_string(++index);
      fs::create_directory(m_targets.Path() / folder);
      const std::string name = answer.m_url.substr(answer.m_url.rfind('/') + 1);
      std::optional<std::string> before;
      if (target.m_before == Before::UnrecordedFile) {
        before = usersFile;
        m_targets.Write(folder + "/" + name, usersFile);
      } else if (target.m_before == Before::RecordedPartial) {
        before = source.substr(0, 100000);
        WritePartialTarget(folder + "/" + name, source, 100000);
      }
      m_window = CRecordingWindow();
      m_tasks.Write("task.xml",
                    TaskXml("g", (m_targets.Path() / folder).string(), answer.m_url, "n"));
      RunFolder();
      EXPECT_EQ(m_errorText, answer.m_text);
      EXPECT_TRUE(TaskFileExists("task.xml"));
      const std::optional<std::string> after =
          answer.m_bodyBegun ? std::optional(source.substr(0, 70000)) : before;
      EXPECT_EQ(NamesIn(m_targets.Path() / folder),
                after ? std::vector<std::string>{name} : std::vector<std::string>{});
      if (after) {
        EXPECT_TRUE(m_targets.Read(folder + "/" + name) == *after);
      }
    }
  }
}

TEST_F(DownloadRunTest, ARangeAnswerWithItsOwnLengthsIsAppended) {
  const std::string source = PatternBytes(300000);
  m_server.AddFile("data.bin", source);
  // Chunked: the length comes from the range; an unknown total is accepted.
  for (std::string query : {"chunked=1", "range_total=*"}) {
    SCOPED_TRACE(query);
    m_window = CRecordingWindow();
    const std::string name = "data.bin?" + query;
    WritePartialTarget(name, source, 100000);
    AddTask("task.xml", "g", m_server.Url("/files/" + name));
    RunFolder();
    EXPECT_EQ(m_targets.Read(name), source);
    EXPECT_FALSE(TaskFileExists("task.xml"));
    EXPECT_EQ(m_window.m_ranges, std::vector<std::int64_t>{195});
  }
}

TEST_F(DownloadRunTest, BodiesWithoutALengthAreReadToTheirEnd) {
  std::string source = PatternBytes(100000);
  m_server.AddFile("data.bin", source);
  for (std::string query : {"chunked=1", "no_length=1"}) {
    SCOPED_TRACE(query);
    m_loadingReports.clear();
    m_window = CRecordingWindow();
    AddTask("task.xml", "g", m_server.Url("/files/data.bin?" + query));
    RunFolder();
    EXPECT_EQ(m_targets.Read("data.bin?" + query), source);
    EXPECT_FALSE(TaskFileExists("task.xml"));
    // No length: the bar's range is 0 .. 0, and the counts run as for a known length.
    EXPECT_EQ(m_window.m_ranges, std::vector<std::int64_t>{0});
    ASSERT_EQ(m_loadingReports.size(), 2u);
    ExpectReport(m_loadingReports[1], "g", ExpectedStatus::Loading, "", 100, 0);
    ExpectReport(Report("task.xml"), "g", ExpectedStatus::Done, "", 0, 0);
  }
}

// A body that only the connection's close ends may have been cut: the server is asked for the
// bytes after it before the task is DONE. Where it cannot answer, the task is DONE on trust, and
// standard error says so.
TEST_F(DownloadRunTest, AnEndThatOnlyTheConnectionsCloseGivesIsPutToTheServer) {
  const std::string source = PatternBytes(100000);
  m_server.AddFile("data.bin", source);
  const struct {
    const char* m_what;
    std::string m_query;
    bool m_asked;    // a request for the bytes after the body's went out
    bool m_onTrust;  // standard error says the end was taken on trust
  } kCases[] = {
      {"416: the file ends there", "no_length=1", true, false},
      {"no validator", "no_length=1&validator=none", false, true},
      {"ranges ignored", "no_length=1&ignore_range=1", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    const std::string name = "data.bin?" + c.m_query;
    const std::string url = m_server.Url("/files/" + name);
    m_window = CRecordingWindow();
    AddTask("task.xml", "g", url);
    const std::size_t before = m_server.Requests().size();
    testing::internal::CaptureStderr();
    RunFolder();
    const std::string standardError = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_targets.Read(name), source);
    EXPECT_FALSE(TaskFileExists("task.xml"));
    ExpectReport(Report("task.xml"), "g", ExpectedStatus::Done, "", 0, 0);
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), before + (c.m_asked ? 2 : 1));
    if (c.m_asked) {
      EXPECT_EQ(HeaderValue(requests.back(), "Range"), "bytes=100000-");
      EXPECT_NE(HeaderValue(requests.back(), "If-Range"), "");
    }
    EXPECT_EQ(standardError.find("only the connection's close ended the body") != std::string::npos,
              c.m_onTrust)
        << standardError;
    if (c.m_onTrust) {
      EXPECT_EQ(standardError.rfind(m_tasks.Slashed() + "task.xml\t" + url + "\tdone, ", 0), 0u)
          << standardError;
    }
  }
}

TEST_F(DownloadRunTest, StatusOtherThan200Or206EndsTheRunWithItsCodeAndReason) {
  struct Case {
    std::string m_target;
    std::string m_text;
  };
  const Case kCases[] = {
      {"/status/404", "Ошибка соединения: 404 (Not Found)"},
      {"/status/503?reason=Try%20later", "Ошибка соединения: 503 (Try later)"},
      {"/status/304", "Ошибка соединения: 304 (Not Modified)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_target);
    m_window = CRecordingWindow();
    AddTask("task.xml", "g", m_server.Url(c.m_target));
    RunFolder();
    EXPECT_EQ(m_errorText, c.m_text);
    // Nothing has moved the fresh bar: position 0 of 100.
    ExpectReport(Report("task.xml"), "g", ExpectedStatus::Error, c.m_text, 0, 100);
    EXPECT_TRUE(TaskFileExists("task.xml"));
  }
}

TEST_F(DownloadRunTest, CompleteTargetWithItsTaskStillThereGets416) {
  std::string source = PatternBytes(60000);
  m_server.AddFile("data.bin", source);
  WritePartialTarget("data.bin", source, source.size());
  AddTask("task.xml", "g", m_server.Url("/files/data.bin"));
  RunFolder();
  const std::string text = "Ошибка соединения: 416 (Requested Range Not Satisfiable)";
  EXPECT_EQ(m_errorText, text);
  ExpectReport(Report("task.xml"), "g", ExpectedStatus::Error, text, 0, 100);
  EXPECT_EQ(m_targets.Read("data.bin"), source);
  EXPECT_TRUE(TaskFileExists("task.xml"));
}

TEST_F(DownloadRunTest, FailuresBeforeTheBodyKeepTheTaskAndAskNothingOfTheServer) {
  struct Case {
    const char* m_what;
    std::string m_to;
    std::string m_url;
    std::string m_text;
  };
  const Case kCases[] = {
      {"target folder missing", m_targets.Slashed() + "missing", m_server.Url("/files/a"),
       "Ошибка при доступе к файлу"},
      {"target name is a folder", m_targets.Path().string(), m_server.Url("/files/"),
       "Ошибка при доступе к файлу"},
      // A client failure leaves the text empty.
      {"nobody listens", m_targets.Path().string(), "http://127.0.0.1:1/files/a", ""},
      {"no host", m_targets.Path().string(), "http:///files/a", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    m_window = CRecordingWindow();
    m_tasks.Write("task.xml", TaskXml("g", c.m_to, c.m_url, "n"));
    RunFolder();
    EXPECT_EQ(m_errorText, c.m_text);
    ExpectReport(Report("task.xml"), "g", ExpectedStatus::Error, c.m_text, 0, 100);
    EXPECT_TRUE(TaskFileExists("task.xml"));
  }
  EXPECT_TRUE(m_server.Requests().empty());
}

// A target that only the attempt to create it shows to be unusable (here a link to nowhere, which
// is never written through) fails once the answer has come: with the file error when the answer
// would have filled it, with the server's status when not.
TEST_F(DownloadRunTest, ATargetThatCannotBeCreatedFailsOnceTheAnswerHasCome) {
  m_server.AddFile("data.bin", PatternBytes(1000));
  const struct {
    std::string m_url;
    std::string m_text;
  } kCases[] = {{m_server.Url("/files/data.bin"), "Ошибка при доступе к файлу"},
                {m_server.Url("/status/404"), "Ошибка соединения: 404 (Not Found)"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_url);
    const fs::path link = m_targets.Path() / c.m_url.substr(c.m_url.rfind('/') + 1);
    fs::create_symlink(m_targets.Path() / "nowhere", link);
    const std::size_t requestsBefore = m_server.Requests().size();
    m_window = CRecordingWindow();
    AddTask("task.xml", "g", c.m_url);
    RunFolder();
    EXPECT_EQ(m_errorText, c.m_text);
    EXPECT_EQ(m_server.Requests().size(), requestsBefore + 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(m_targets.Path() / "nowhere"));
    fs::remove(link);
  }
}

TEST_F(DownloadRunTest, ANameFromTheUrlThatIsNoPlainNameWritesNothing) {
  const fs::path to = m_targets.Path() / "one" / "two";
  fs::create_directories(to);
  m_server.AddFile("name", "payload");
  const char* kLastSegments[] = {
      "..\\..\\name", "x\\name",   "..",       ".",     "%2e%2E",
      "%2E",          "..%5Cname", "a%2Fname", "a%5cb", "%00",
  };
  for (const char* segment : kLastSegments) {
    SCOPED_TRACE(segment);
    m_window = CRecordingWindow();
    m_tasks.Write("task.xml", TaskXml("g", to.string(), m_server.Url("/files/") + segment, "n"));
    RunFolder();
    EXPECT_EQ(m_errorText, "Ошибка при доступе к файлу");
    EXPECT_TRUE(TaskFileExists("task.xml"));
    std::vector<fs::path> written;
    for (const auto& entry : fs::recursive_directory_iterator(m_targets.Path())) {
      if (!entry.is_directory()) {
        written.push_back(entry.path());
      }
    }
    EXPECT_TRUE(written.empty()) << written.front();
  }
  EXPECT_TRUE(m_server.Requests().empty());
  // A plain name with a query is still taken as it is.
  m_tasks.Write("task.xml", TaskXml("g", to.string(), m_server.Url("/files/name?v=1.0"), "n"));
  m_window = CRecordingWindow();
  RunFolder();
  EXPECT_EQ(ReadFileBytes(to / "name?v=1.0"), "payload");
}

TEST_F(DownloadRunTest, ANetworkFailuresCauseReachesStandardErrorWhileTheReportTextStaysEmpty) {
  CTestHttpServer tls(CTestHttpServer::Tls::SelfSigned);
  // What the HTTP client itself reports for the URL, read with the same stall time-out.
  auto clientCause = [](const std::string& url) {
    http::CHttpRequest request;
    request.m_url = *http::SplitHttpUrl(url);
    request.m_stallTimeout = 1s;
    auto response = http::SendHttpRequest(request);
    if (!response) {
      return response.error();
    }
    char buffer[16];
    auto read = response->ReadBody(buffer, sizeof buffer);
    return read ? platform::CError{} : read.error();
  };
  const struct {
    const char* m_what;
    std::string m_url;
    http::HttpFailure m_kind;
  } kCases[] = {
      {"refused", "http://127.0.0.1:1/files/a", http::HttpFailure::CouldNotConnect},
      {"time-out", m_server.Url("/stall"), http::HttpFailure::TimedOut},
      {"TLS", tls.Url("/files/a"), http::HttpFailure::CertificateRefused},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    m_window = CRecordingWindow();
    AddTask("task.xml", "g", c.m_url);
    testing::internal::CaptureStderr();
    Run({"downloader", "updates_dir=" + m_tasks.Slashed()}, kPauseAfterChunk, 1s);
    const std::string standardError = testing::internal::GetCapturedStderr();
    const platform::CError cause = clientCause(c.m_url);
    EXPECT_EQ(http::HttpFailureKind(cause), c.m_kind);
    EXPECT_EQ(standardError,
              m_tasks.Slashed() + "task.xml\t" + c.m_url + "\t" + cause.Describe() + "\n");
    EXPECT_EQ(m_errorText, "");
    EXPECT_NE(Report("task.xml").find(R"(<STATUS cname="ERROR"><![CDATA[]]></STATUS>)"),
              std::string::npos);
    EXPECT_TRUE(TaskFileExists("task.xml"));
  }
}

TEST_F(DownloadRunTest, DroppedConnectionIsAnErrorAndTheNextRunCompletesTheFile) {
  std::string source = PatternBytes(300000);
  m_server.AddFile("data.bin", source);
  const struct {
    std::string m_query;
    int m_loadedKiB;  // the short second chunk counts whole; without a length the range is 0
    int m_totalKiB;
  } kCases[] = {{"drop_once=70000", 100, 292},
                {"chunked=1&drop_once=70000", 0, 0},
                {"no_length=1&drop_once=70000", 0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_query);
    std::string name = "data.bin?" + c.m_query;
    m_window = CRecordingWindow();
    AddTask("task.xml", "g", m_server.Url("/files/" + name));
    RunFolder();
    EXPECT_EQ(m_errorText, "");
    EXPECT_TRUE(TaskFileExists("task.xml"));
    EXPECT_EQ(m_targets.Read(name), source.substr(0, 70000));
    ExpectReport(Report("task.xml"), "g", ExpectedStatus::Error, "", c.m_loadedKiB, c.m_totalKiB);

    m_window = CRecordingWindow();
    const std::size_t before = m_server.Requests().size();
    RunFolder();
    EXPECT_EQ(m_targets.Read(name), source);
    EXPECT_FALSE(TaskFileExists("task.xml"));
    ASSERT_GT(m_server.Requests().size(), before);
    EXPECT_EQ(HeaderValue(m_server.Requests()[before], "Range"), "bytes=70000-");
    EXPECT_NE(Report("task.xml").find("cname=\"DONE\""), std::string::npos);
  }
}

// The server's file changes between a run that stopped part-way and the next one (a price list
// republished overnight): the next run ends with the whole new file, never the old head with
// the new tail.
TEST_F(DownloadRunTest, AResumeNeverMixesTwoVersionsOfTheFile) {
  struct Case {
    const char* m_what;
    std::string m_query;
    std::size_t m_newSize;
    bool m_validatorSent;             // the resumed request carries If-Range
    std::vector<bool> m_rangesAsked;  // after the first run: does each request carry Range
  };
  const Case kCases[] = {
      {"ETag: the server answers If-Range with the whole new file", "", 280000, true, {true}},
      {"Last-Modified only", "validator=modified", 280000, true, {true}},
      {"no validator: the partial target starts again from empty",
       "validator=none",
       280000,
       false,
       {false}},
      {"If-Range ignored: the total differs", "ignore_if_range=1", 280000, true, {true, false}},
      {"If-Range ignored: same size, another ETag",
       "ignore_if_range=1",
       300000,
       true,
       {true, false}},
      {"the file is unchanged: the rest is appended", "", 0, true, {true}},
  };
  const std::string oldSource = PatternBytes(300000);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    const std::string name =
        "v.bin?drop_once=120000&case=" + std::to_string(&c - kCases) + "&" + c.m_query;
    const fs::path served = m_server.AddFile("v.bin", oldSource);
    // Last-Modified counts whole seconds: the old version is an hour old.
    fs::last_write_time(served, fs::file_time_type::clock::now() - 1h);
    const std::string oldTag = m_server.ETagOf("v.bin");
    m_window = CRecordingWindow();
    AddTask("task.xml", "g", m_server.Url("/files/" + name));
    RunFolder();
    ASSERT_TRUE(TaskFileExists("task.xml"));
    const std::string head = m_targets.Read(name);
    ASSERT_FALSE(head.empty());
    ASSERT_TRUE(head == oldSource.substr(0, head.size()));

    std::string newSource = oldSource;
    if (c.m_newSize != 0) {
      newSource = PatternBytes(c.m_newSize + 1).substr(1);  // other bytes at every offset
      m_server.AddFile("v.bin", newSource);
    }
    const std::size_t requestsBefore = m_server.Requests().size();
    m_window = CRecordingWindow();
    RunFolder();
    EXPECT_TRUE(m_targets.Read(name) == newSource);
    EXPECT_FALSE(TaskFileExists("task.xml"));
    EXPECT_NE(Report("task.xml").find("cname=\"DONE\""), std::string::npos);

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size() - requestsBefore, c.m_rangesAsked.size());
    for (std::size_t i = 0; i < c.m_rangesAsked.size(); ++i) {
      const auto& request = requests[requestsBefore + i];
      EXPECT_EQ(HeaderValue(request, "Range"),
                c.m_rangesAsked[i] ? "bytes=" + std::to_string(head.size()) + "-" : "");
    }
    const std::string ifRange = HeaderValue(requests[requestsBefore], "If-Range");
    if (!c.m_validatorSent) {
      EXPECT_EQ(ifRange, "");
    } else if (c.m_query.starts_with("validator=modified")) {
      EXPECT_TRUE(ifRange.ends_with(" GMT")) << ifRange;
    } else {
      EXPECT_EQ(ifRange, oldTag);
    }
    auto target = platform::CFile::OpenForReading((m_targets.Path() / name).string());
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(ReadResumeRecord(*target), std::nullopt) << "a whole file keeps no record";
  }
}

TEST_F(DownloadRunTest, StopEndsTheDownloadAfterTheCurrentChunk) {
  std::string source = PatternBytes(300000);
  m_server.AddFile("data.bin", source);
  AddTask("task.xml", "g", m_server.Url("/files/data.bin"));
  m_stopAtProgress = 1;
  RunFolder();
  EXPECT_EQ(m_errorText, "Прервано пользователем");
  EXPECT_TRUE(TaskFileExists("task.xml"));
  // The worker may have fetched another chunk before the press reached it; it stops after the
  // chunk in hand, keeping every whole chunk it fetched, and the report shows where it stood.
  std::string target = m_targets.Read("data.bin");
  ASSERT_GE(target.size(), 51200u);
  ASSERT_LT(target.size(), source.size());
  EXPECT_EQ(target.size() % 51200, 0u);
  EXPECT_TRUE(target == source.substr(0, target.size()));
  ExpectReport(Report("task.xml"), "g", ExpectedStatus::Error, "Прервано пользователем",
               static_cast<int>(target.size() / 1024), 292);
}

// The end of the user's session ends the download as Stop does, and the run with it, before
// OnSessionEnd returns: the ERROR report of a stop, the task kept, and the partial target with
// the record of its answer, which the next run resumes.
TEST_F(DownloadRunTest, TheSessionsEndStopsTheDownloadAndEndsTheRunBeforeItReturns) {
  std::string source = PatternBytes(300000);
  m_server.AddFile("data.bin", source);
  const std::string name = "data.bin?rate=200000";
  AddTask("task.xml", "g", m_server.Url("/files/" + name));
  bool endedInTime = false;
  bool asked = false;
  m_onProgressCaption = [&](CDownloadSequencer& sequencer) {
    if (!asked) {
      asked = true;
      // From the main loop, as the window's message or the end request brings it.
      platform::PostToMainLoop([&] {
        sequencer.OnSessionEnd();
        endedInTime = m_window.m_destroyed;
      });
    }
  };
  testing::internal::CaptureStderr();
  RunFolder();
  const std::string standardError = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(endedInTime) << "the run had not ended when OnSessionEnd returned";
  EXPECT_EQ(m_errorText, "Прервано пользователем");
  EXPECT_NE(standardError.find("\tstopped: the user's session is ending\n"), std::string::npos)
      << standardError;
  EXPECT_TRUE(TaskFileExists("task.xml"));
  const std::string target = m_targets.Read(name);
  ASSERT_LT(target.size(), source.size());
  EXPECT_TRUE(target == source.substr(0, target.size()));
  EXPECT_NE(Report("task.xml").find("<STATUS cname=\"ERROR\"><![CDATA[Прервано пользователем]]>"),
            std::string::npos);
  auto file = platform::CFile::OpenForReading((m_targets.Path() / name).string());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(ReadResumeRecord(*file), (CResumeRecord{m_server.ETagOf("data.bin"), source.size()}));

  m_onProgressCaption = {};
  m_window = CRecordingWindow();
  RunFolder();
  EXPECT_EQ(m_targets.Read(name), source);
  EXPECT_FALSE(TaskFileExists("task.xml"));
}

// A resume record that cannot be read, kept or removed fails no download, but each failure is
// one line on standard error with its cause. An unread record makes the run ask for the whole
// file; one that cannot be kept leaves none of an earlier answer behind.
TEST_F(DownloadRunTest, ARecordThatCannotBeReadKeptOrRemovedIsSaidAndTheDownloadCompletes) {
  std::string source = PatternBytes(120000);
  m_server.AddFile("data.bin", source);
  for (bool partial : {false, true}) {
    // The record's calls of one run: reading a partial target's (its size, then its value) and
    // removing it at the end; keeping a new target's and removing it at the end.
    const std::uint64_t calls = partial ? 3 : 2;
    for (std::uint64_t call = 1; call <= calls; ++call) {
      SCOPED_TRACE(std::string(partial ? "a partial target" : "a new target") + ", call " +
                   std::to_string(call));
      const std::size_t requestsBefore = m_server.Requests().size();
      fs::remove(m_targets.Path() / "data.bin");
      if (partial) {
        WritePartialTarget("data.bin", source, 51200);
      }
      AddTask("task.xml", "g", m_server.Url("/files/data.bin"));
      m_window = CRecordingWindow();
      testing::internal::CaptureStderr();
      {
        platform::CSystemCallFaults faults(platform::SystemCallKind::Extended, call, EIO);
        RunFolder();
        EXPECT_TRUE(faults.Fired()) << "fewer calls of the record than counted";
      }
      const std::string standardError = testing::internal::GetCapturedStderr();
      EXPECT_EQ(m_targets.Read("data.bin"), source);
      EXPECT_FALSE(TaskFileExists("task.xml"));
      EXPECT_EQ(std::count(standardError.begin(), standardError.end(), '\n'), 1) << standardError;
      EXPECT_TRUE(standardError.starts_with("downloader: the resume record of ")) << standardError;
      EXPECT_NE(standardError.find(std::strerror(EIO)), std::string::npos) << standardError;
      if (partial && call == 1) {
        EXPECT_EQ(HeaderValue(m_server.Requests().at(requestsBefore), "Range"), "")
            << "a record that cannot be read resumes nothing";
      }
    }
  }
}

TEST_F(DownloadRunTest, TheWindowCatchesUpWithADownloadThatWaitsForTheServer) {
  // Three chunks come at once, then the server holds the rest back: the third is shown while
  // the worker still waits, not only once the download has ended.
  std::string source = PatternBytes(300000);
  m_server.AddFile("data.bin", source);
  const std::string name = "data.bin?pause_after=153600&pause_ms=1500";
  AddTask("task.xml", "g", m_server.Url("/files/" + name));
  std::vector<std::int64_t> runningCounts;  // the worker's, at each progress caption
  m_onProgressCaption = [&](CDownloadSequencer& sequencer) {
    runningCounts.push_back(sequencer.Run().m_runningCount);
  };
  RunFolder();

  EXPECT_EQ(m_targets.Read(name), source);
  ExpectShownProgress("g", "Файл", {50, 100, 150, 200, 250, 300}, 292);
  const std::vector<int> shown = ShownKiB();
  auto third = std::find(shown.begin(), shown.end(), 150);
  ASSERT_NE(third, shown.end());
  EXPECT_EQ(runningCounts[third - shown.begin()], 153600) << "shown while the server paused";
  ExpectReport(Report("task.xml"), "g", ExpectedStatus::Done, "", 292, 292);
}

TEST_F(DownloadRunTest, AWindowClosedMidDownloadLeavesTheLatestCountInTheReport) {
  // No tick comes in time: only the first chunk has been shown when the window goes.
  m_progressInterval = 1h;
  std::string source = PatternBytes(300000);
  m_server.AddFile("data.bin", source);
  const std::string name = "data.bin?pause_after=204800&pause_ms=1500";
  AddTask("task.xml", "g", m_server.Url("/files/" + name));
  m_onProgressCaption = [&](CDownloadSequencer& sequencer) {
    // The worker goes on by itself; four chunks are in before the server pauses.
    EXPECT_TRUE(WaitFor([&] { return sequencer.Run().m_runningCount == 204800; }));
    // As the window does when the user closes it.
    m_window.Destroy();
    sequencer.OnWindowDestroyed();
  };
  RunFolder();

  EXPECT_EQ(ShownKiB(), std::vector<int>{50});
  ExpectReport(Report("task.xml"), "g", ExpectedStatus::Loading, "", 200, 292);
  EXPECT_TRUE(TaskFileExists("task.xml"));
}

TEST_F(DownloadRunTest, InvalidTaskFileEndsTheRunWithXmlError) {
  m_tasks.Write("task.xml", "\xEF\xBB\xBF" + TaskXml("g", "/d", m_server.Url("/files/a"), "n"));
  RunFolder();
  EXPECT_EQ(m_errorText, "Ошибка XML: ");
  ExpectReport(Report("task.xml"), "", ExpectedStatus::Error, "Ошибка XML: ", 0, 100);
  EXPECT_TRUE(TaskFileExists("task.xml"));
  EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(DownloadRunTest, UnreadableStartFromFileIsReportedBesideWhereItWouldBe) {
  Run({"downloader", "start_from=missing.xml", "updates_dir=" + m_tasks.Path().string()});
  std::string text = "Ошибка чтения файла: " + m_tasks.Slashed() + "missing.xml";
  EXPECT_EQ(m_errorText, text);
  ExpectReport(Report("missing.xml"), "", ExpectedStatus::Error, text, 0, 100);
}

TEST_F(DownloadRunTest, FifosInPlaceOfItsFilesNeverHoldTheRunUp) {
  m_server.AddFile("data.bin", PatternBytes(1000));
  // A FIFO named by start_from= is a task file that cannot be read.
  ASSERT_EQ(mkfifo((m_tasks.Path() / "pipe.xml").c_str(), 0600), 0);
  Run({"downloader", "start_from=pipe.xml", "updates_dir=" + m_tasks.Slashed()});
  EXPECT_EQ(m_errorText, "Ошибка чтения файла: " + m_tasks.Slashed() + "pipe.xml");
  fs::remove(m_tasks.Path() / "pipe.xml");

  // A FIFO as the target is a file that cannot be opened.
  ASSERT_EQ(mkfifo((m_targets.Path() / "data.bin").c_str(), 0600), 0);
  AddTask("a.xml", "g", m_server.Url("/files/data.bin"));
  m_window = CRecordingWindow();
  RunFolder();
  EXPECT_EQ(m_errorText, "Ошибка при доступе к файлу");
  EXPECT_TRUE(TaskFileExists("a.xml"));
  fs::remove(m_targets.Path() / "data.bin");

  // A FIFO as the report is a report that cannot be written: the download goes on, but the
  // finished task keeps its task file, with the cause on standard error, until a run can
  // report it done.
  fs::remove(m_tasks.Path() / "a.xml.rep");
  ASSERT_EQ(mkfifo((m_tasks.Path() / "a.xml.rep").c_str(), 0600), 0);
  m_window = CRecordingWindow();
  testing::internal::CaptureStderr();
  RunFolder();
  const std::string failure = testing::internal::GetCapturedStderr();
  EXPECT_EQ(m_errorText, "");
  EXPECT_NE(failure.find("\treport: open \"" + m_tasks.Slashed() +
                         "a.xml.rep\": " + std::strerror(ENXIO)),
            std::string::npos)
      << failure;
  EXPECT_TRUE(TaskFileExists("a.xml"));
  EXPECT_EQ(m_targets.Read("data.bin"), PatternBytes(1000));
  fs::remove(m_tasks.Path() / "a.xml.rep");
  m_window = CRecordingWindow();
  RunFolder();
  EXPECT_FALSE(TaskFileExists("a.xml"));
  ExpectReport(Report("a.xml"), "g", ExpectedStatus::Done, "", 0, 0);
}

TEST_F(DownloadRunTest, StartFromComesFirstThenTheFolderInNameOrder) {
  for (std::string name : {"a", "b", "c"}) {
    m_server.AddFile(name + ".bin", PatternBytes(1000) + name);
    AddTask(name + ".xml", "guid-" + name, m_server.Url("/files/" + name + ".bin"), name);
  }
  Run({"downloader", "updates_dir=" + m_tasks.Slashed(), "start_from=b.xml"});
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["target"], "/files/b.bin");
  EXPECT_EQ(requests[1]["target"], "/files/a.bin");
  EXPECT_EQ(requests[2]["target"], "/files/c.bin");
  for (std::string name : {"a", "b", "c"}) {
    EXPECT_EQ(m_targets.Read(name + ".bin"), PatternBytes(1000) + name);
    EXPECT_FALSE(TaskFileExists(name + ".xml"));
    ExpectReport(Report(name + ".xml"), "guid-" + name, ExpectedStatus::Done, "", 0, 0);
  }
}

TEST_F(DownloadRunTest, FirstFailureLeavesTheNextTaskUntouched) {
  m_server.AddFile("b.bin", "second");
  AddTask("a.xml", "ga", m_server.Url("/status/404"));
  AddTask("b.xml", "gb", m_server.Url("/files/b.bin"));
  RunFolder();
  EXPECT_EQ(m_server.Requests().size(), 1u);
  EXPECT_TRUE(TaskFileExists("a.xml"));
  EXPECT_TRUE(TaskFileExists("b.xml"));
  EXPECT_FALSE(fs::exists(m_tasks.Path() / "b.xml.rep"));
  EXPECT_FALSE(fs::exists(m_targets.Path() / "b.bin"));
}

TEST_F(DownloadRunTest, ReportOfAnInvalidTaskCarriesThePreviousTasksGuidAndTotal) {
  m_server.AddFile("a.bin", PatternBytes(100000));
  AddTask("a.xml", "guid-a", m_server.Url("/files/a.bin"));
  m_tasks.Write("b.xml", "not a task");
  RunFolder();
  ExpectReport(Report("a.xml"), "guid-a", ExpectedStatus::Done, "", 97, 97);
  // The bar is not reset between tasks, and a failed parse keeps the last task's values.
  ExpectReport(Report("b.xml"), "guid-a", ExpectedStatus::Error, "Ошибка XML: ", 0, 97);
}

TEST_F(DownloadRunTest, MissingTaskFolderShowsThePathAndWritesNothing) {
  struct Case {
    std::vector<std::string> m_arguments;
    std::string m_message;
  };
  const Case kCases[] = {
      {{"downloader", "updates_dir=" + m_tasks.Slashed() + "missing"},
       m_tasks.Slashed() + "missing/"},
      {{"downloader", "start_from=a.xml"}, ""},
      {{"downloader", "updates_dir=" + m_tasks.Slashed() + "file.xml"},
       m_tasks.Slashed() + "file.xml/"},
  };
  m_tasks.Write("file.xml", "a file, not a folder");
  for (const auto& c : kCases) {
    m_window = CRecordingWindow();
    Run(c.m_arguments);
    EXPECT_EQ(m_window.m_pathMessages, std::vector<std::string>{c.m_message});
    EXPECT_EQ(m_errorText, "Каталог с заданием не найден");
    EXPECT_FALSE(m_window.m_outOfTheWay);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(m_tasks.Path()), fs::directory_iterator()), 1);
}

TEST_F(DownloadRunTest, TheCaptionShowsTheStartOfALongNameWithTheCounts) {
  m_server.AddFile("a.bin", PatternBytes(100));
  AddTask("a.xml", "g", m_server.Url("/files/a.bin"), std::string(5000, 'n'));
  RunFolder();
  const std::string shown(kCaptionNameLimit, 'n');
  EXPECT_EQ(m_window.m_captions, (std::vector<std::string>{shown, shown + " [50 из 0]"}));
}

TEST_F(DownloadRunTest, EmptyFolderEndsTheRunWithoutAReport) {
  RunFolder();
  EXPECT_TRUE(m_window.m_outOfTheWay);
  EXPECT_TRUE(m_window.m_captions.empty());
  EXPECT_TRUE(fs::is_empty(m_tasks.Path()));
}

}  // namespace
