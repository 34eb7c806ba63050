// The worker alone, on both systems: a body cut short never completes a task, whatever its
// framing, and a whole one does. libcurl fails a cut chunked body itself; WinHTTP under Wine 8.0
// does not (http/winhttp/http_client.cpp), so there the server's answer to the question that
// follows shows the cut.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "downloader/download_worker.h"
#include "platform/code_page.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
  }
  return bytes;
}

struct CWorkerRun {
  int m_result = 0;
  std::vector<DownloadMessage> m_messages;
  std::string m_cause;
};

CWorkerRun RunWorker(const std::string& url, const CTempFolder& targets, const std::string& name) {
  auto run = std::make_shared<DownloadRun>();
  run->m_task.m_url = url;
  run->m_task.m_targetPath = platform::Utf8ToAnsi(targets.Slashed() + name);
  run->m_taskFilePath = "task.xml";
  CWorkerRun result;
  result.m_result = DownloadWorker(
      run, [&](DownloadMessage message, std::int64_t) { result.m_messages.push_back(message); },
      std::chrono::milliseconds(0));
  result.m_cause = run->m_failureCause;
  return result;
}

TEST(DownloadBodyEnd, ACutBodyFailsTheTaskAndTheNextRunCompletesIt) {
  CTestHttpServer server;
  CTempFolder targets;
  const std::string source = Pattern(300000);
  server.AddFile("d.bin", source);
  // The options follow ";" so that the URL's last segment is a name Windows takes.
  for (const std::string framing : {"chunked=1", "no_length=1"}) {
    SCOPED_TRACE(framing);
    const std::string name = "d.bin;" + framing + ";drop_once=70000";
    const std::string url = server.Url("/files/" + name);
    const CWorkerRun cut = RunWorker(url, targets, name);
    EXPECT_EQ(cut.m_result, -1) << "a cut body must not complete the task";
    ASSERT_FALSE(cut.m_messages.empty());
    EXPECT_EQ(cut.m_messages.back(), WM_DL_ERROR);
    EXPECT_FALSE(cut.m_cause.empty());
    EXPECT_EQ(ReadFileBytes(targets.Path() / name), source.substr(0, 70000));

    const CWorkerRun resumed = RunWorker(url, targets, name);
    EXPECT_EQ(resumed.m_result, 0) << resumed.m_cause;
    ASSERT_FALSE(resumed.m_messages.empty());
    EXPECT_EQ(resumed.m_messages.back(), WM_DL_DONE);
    EXPECT_EQ(ReadFileBytes(targets.Path() / name), source);
  }
}

}  // namespace
