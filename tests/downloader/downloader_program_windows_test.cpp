// downloader.exe as users start it, under Wine on a virtual display (scripts/test-windows.sh):
// its window, its single instance, a run killed and resumed, its reports and standard error
// byte for byte as on Linux.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/windows/utf16_text.h"
#include "tests/downloader/task_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks `condition` every few milliseconds until it holds or `timeout` passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    Sleep(10);
  }
  return true;
}

// build-windows/bin/downloader.exe, beside this test's own folder.
std::wstring DownloaderPath() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (fs::path(self).parent_path().parent_path() / L"bin" / L"downloader.exe").wstring();
}

// A word quoted so that the C run time splits it back as it is: backslashes before the closing
// quote are doubled (a folder ends in one), and the words of these tests hold no quote.
std::wstring Quoted(const std::wstring& word) {
  std::size_t backslashes = 0;
  while (backslashes < word.size() && word[word.size() - 1 - backslashes] == L'\\') {
    ++backslashes;
  }
  return L"\"" + word + std::wstring(backslashes, L'\\') + L"\"";
}

// downloader.exe as a child process, killed when the object goes if it still runs.
class CDownloader {
 public:
  explicit CDownloader(const std::vector<std::string>& arguments, const fs::path& errorFile = {}) {
    std::wstring line = Quoted(DownloaderPath());
    for (const std::string& argument : arguments) {
      line += L" " + Quoted(platform::Utf8ToUtf16(argument));
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    HANDLE error = INVALID_HANDLE_VALUE;
    if (!errorFile.empty()) {
      SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
      error = CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      startup.hStdError = error;
    }
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, error != INVALID_HANDLE_VALUE, 0,
                       nullptr, nullptr, &startup, &process);
    if (error != INVALID_HANDLE_VALUE) {
      CloseHandle(error);
    }
    if (!started) {
      ADD_FAILURE() << "downloader.exe does not start: " << GetLastError();
      return;
    }
    CloseHandle(process.hThread);
    m_process = process.hProcess;
    m_id = process.dwProcessId;
  }
  ~CDownloader() {
    if (Running()) {
      Kill();
    }
    if (m_process != nullptr) {
      CloseHandle(m_process);
    }
  }
  CDownloader(const CDownloader&) = delete;
  CDownloader& operator=(const CDownloader&) = delete;

  DWORD Id() const { return m_id; }
  bool Running() const {
    return m_process != nullptr && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
  }
  // The exit code, or -1000 when it did not end within `timeout`.
  long Wait(std::chrono::milliseconds timeout = 60s) {
    if (m_process == nullptr ||
        WaitForSingleObject(m_process, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
      return -1000;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_process, &code);
    return static_cast<long>(code);
  }
  void Kill() {
    TerminateProcess(m_process, 9);
    WaitForSingleObject(m_process, INFINITE);
  }
  // Its visible top-level window, or null.
  HWND Window() const {
    struct Search {
      DWORD m_id;
      HWND m_found;
    } search = {m_id, nullptr};
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL {
          auto* search = reinterpret_cast<Search*>(found);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner == search->m_id && IsWindowVisible(window)) {
            search->m_found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.m_found;
  }

 private:
  HANDLE m_process = nullptr;
  DWORD m_id = 0;
};

std::wstring Caption(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

class DownloaderProgram : public testing::Test {
 protected:
  std::vector<std::string> FolderArguments() const { return {"updates_dir=" + m_tasks.Slashed()}; }
  void AddTask(const std::string& file, const std::string& guid, const std::string& url) {
    m_tasks.Write(file, TaskXml(guid, m_targets.Path().string(), url, "Задание " + guid));
  }
  std::uintmax_t SizeOf(const fs::path& path) const {
    std::error_code ignored;
    auto size = fs::file_size(path, ignored);
    return ignored ? 0 : size;
  }

  CTestHttpServer m_server;
  CTempFolder m_tasks;
  CTempFolder m_targets;
};

TEST_F(DownloaderProgram, RunsTheTasksAndWritesReportsAndErrorsAsOnLinux) {
  const std::string source = PatternBytes(180000);
  m_server.AddFile("first.bin", source);
  AddTask("a.xml", "guid-a", m_server.Url("/files/first.bin"));
  const std::string missing = m_server.Url("/files/missing.bin");
  AddTask("b.xml", "guid-b", missing);
  const fs::path errors = m_tasks.Path() / "stderr.txt";

  CDownloader downloader(FolderArguments(), errors);
  EXPECT_EQ(downloader.Wait(), 0);
  EXPECT_EQ(m_targets.Read("first.bin"), source);
  EXPECT_FALSE(fs::exists(m_tasks.Path() / "a.xml"));
  ExpectReport(m_tasks.Read("a.xml.rep"), "guid-a", ExpectedStatus::Done, "", 175, 175);
  // The failed task stays, with its report and one line on standard error: "\n", never "\r\n".
  EXPECT_TRUE(fs::exists(m_tasks.Path() / "b.xml"));
  ExpectReport(m_tasks.Read("b.xml.rep"), "guid-b", ExpectedStatus::Error,
               "Ошибка соединения: 404 (Not Found)", 0, 175);
  EXPECT_EQ(ReadFileBytes(errors),
            m_tasks.Slashed() + "b.xml\t" + missing + "\tОшибка соединения: 404 (Not Found)\n");
  EXPECT_EQ(NamesIn(m_targets.Path()), std::vector<std::string>{"first.bin"})
      << "a whole file keeps no resume record beside it";
}

TEST_F(DownloaderProgram, KilledMidDownloadTheNextRunResumesToAnIdenticalFile) {
  constexpr std::size_t kSize = 1500000;
  const std::string source = PatternBytes(kSize);
  m_server.AddFile("large.bin", source);
  // The options after ";": a name Windows takes.
  const std::string name = "large.bin;rate=1500000";
  AddTask("a.xml", "g", m_server.Url("/files/" + name));
  const fs::path target = m_targets.Path() / name;

  std::uintmax_t killedAt = 0;
  {
    CDownloader downloader(FolderArguments());
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(target) >= kSize / 3 || !downloader.Running(); }));
    ASSERT_TRUE(downloader.Running()) << "finished before the kill";
    downloader.Kill();
    killedAt = SizeOf(target);
  }
  EXPECT_TRUE(fs::exists(m_tasks.Path() / "a.xml"));
  const std::string report = m_tasks.Read("a.xml.rep");
  EXPECT_TRUE(report.empty() || report.find("cname=\"LOADING\"") != std::string::npos) << report;

  CDownloader next(FolderArguments());
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_TRUE(ReadFileBytes(target) == source);
  EXPECT_FALSE(fs::exists(m_tasks.Path() / "a.xml"));
  ExpectReport(m_tasks.Read("a.xml.rep"), "g", ExpectedStatus::Done, "",
               static_cast<std::int64_t>((kSize - killedAt) / 1024),
               static_cast<std::int64_t>((kSize - killedAt) / 1024));
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(HeaderValue(requests[1], "Range"), "bytes=" + std::to_string(killedAt) + "-");
  EXPECT_EQ(NamesIn(m_targets.Path()), std::vector<std::string>{name});
}

TEST_F(DownloaderProgram, ASecondStartDuringARunEndsAtOnceAndTouchesNothing) {
  m_server.AddFile("slow.bin", PatternBytes(400000));
  AddTask("a.xml", "g", m_server.Url("/files/slow.bin;rate=200000"));
  CTempFolder otherTasks;
  otherTasks.Write("x.xml",
                   TaskXml("x", m_targets.Path().string(), m_server.Url("/files/slow.bin"), "x"));

  CDownloader first(FolderArguments());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(m_tasks.Path() / "a.xml.rep"); }));
  CDownloader second({"updates_dir=" + otherTasks.Slashed()});
  EXPECT_EQ(second.Wait(10s), 0);
  EXPECT_TRUE(first.Running()) << "the second start must not wait for the run";
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_TRUE(fs::exists(otherTasks.Path() / "x.xml"));
  EXPECT_FALSE(fs::exists(otherTasks.Path() / "x.xml.rep"));
  EXPECT_EQ(m_server.Requests().size(), 1u);
}

// The window shows itself small in the bottom right corner of the work area, leaves the focus
// to the user's window, and its Stop button and Escape act as on Linux.
TEST_F(DownloaderProgram, TheWindowIsShownInTheCornerAndItsStopAndEscapeWork) {
  // The user's window, in front.
  HWND users = CreateWindowExW(0, L"STATIC", L"the user's window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               100, 100, 400, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(users, nullptr);
  SetForegroundWindow(users);
  auto pump = [] {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
  };
  pump();
  const bool usersInFront = GetForegroundWindow() == users;
  RECT workArea;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);

  m_server.AddFile("slow.bin", PatternBytes(600000));
  struct Case {
    const char* m_what;
    std::function<void(HWND window)> m_act;
    ExpectedStatus m_status;  // of the report it leaves
  } kCases[] = {
      {"Stop", [](HWND window) { SendMessageW(GetDlgItem(window, 1000), BM_CLICK, 0, 0); },
       ExpectedStatus::Error},
      {"Escape",
       [](HWND window) { PostMessageW(GetDlgItem(window, 1000), WM_KEYDOWN, VK_ESCAPE, 0); },
       ExpectedStatus::Loading},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    AddTask("a.xml", "g", m_server.Url("/files/slow.bin;rate=60000"));
    CDownloader downloader(FolderArguments());
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      pump();
      window = downloader.Window();
      return window != nullptr && Caption(window).find(L" из ") != std::wstring::npos;
    })) << "the window never showed the progress";
    EXPECT_FALSE(IsIconic(window));
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.right, workArea.right);
    EXPECT_EQ(frame.bottom, workArea.bottom);
    EXPECT_LT(frame.right - frame.left, 400);
    EXPECT_LT(frame.bottom - frame.top, 100);
    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(extended & WS_EX_TOOLWINDOW) << "a narrow caption";
    EXPECT_TRUE(extended & WS_EX_APPWINDOW) << "a task bar button all the same";
    EXPECT_EQ(Caption(window).rfind(L"Задание g [", 0), 0u);
    if (usersInFront) {
      EXPECT_EQ(GetForegroundWindow(), users) << "the focus stays with the user";
    }

    c.m_act(window);
    EXPECT_EQ(downloader.Wait(), 0);
    const std::string report = m_tasks.Read("a.xml.rep");
    if (c.m_status == ExpectedStatus::Error) {
      EXPECT_NE(report.find("<![CDATA[Прервано пользователем]]>"), std::string::npos) << report;
    } else {
      EXPECT_NE(report.find("cname=\"LOADING\""), std::string::npos) << report;
    }
    EXPECT_TRUE(fs::exists(m_tasks.Path() / "a.xml")) << "the task waits for the next run";
    fs::remove(m_tasks.Path() / "a.xml.rep");
  }
  DestroyWindow(users);
}

// A logoff or a shutdown ends the run as the Stop button does: the system may end the process as
// soon as WM_ENDSESSION returns, so by then (read as the message returns) the partial file, its
// resume record, the report and standard error must agree, and the next run resumes the file.
TEST_F(DownloaderProgram, ALogoffEndsTheDownloadAsAStopDoesBeforeTheProcessIsEnded) {
  constexpr std::size_t kSize = 1200000;
  const std::string source = PatternBytes(kSize);
  m_server.AddFile("large.bin", source);
  const std::string name = "large.bin;rate=400000";
  AddTask("a.xml", "g", m_server.Url("/files/" + name));
  const fs::path target = m_targets.Path() / name;
  const fs::path errors = m_tasks.Path() / "stderr.txt";

  std::uintmax_t endedAt = 0;
  std::string report, said;  // as they stand when the system could end the process
  {
    CDownloader downloader(FolderArguments(), errors);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      window = downloader.Window();
      return window != nullptr && SizeOf(target) > 0;
    }));
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                    10000, &answer));
    EXPECT_EQ(answer, TRUE) << "the downloader lets the session end";
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                    10000, &answer));
    report = m_tasks.Read("a.xml.rep");
    said = ReadFileBytes(errors);
    endedAt = SizeOf(target);
    // Windows ends the process once the message is answered; it ends by itself as well.
    if (downloader.Wait(5s) != 0) {
      ADD_FAILURE() << "the downloader did not end after the session's end";
      downloader.Kill();
    }
  }
  ASSERT_GT(endedAt, 0u);
  ASSERT_LT(endedAt, kSize) << "finished before the logoff";
  EXPECT_EQ(SizeOf(target), endedAt) << "written to after the session's end";
  EXPECT_NE(report.find("cname=\"ERROR\""), std::string::npos) << report;
  EXPECT_NE(report.find("<![CDATA[Прервано пользователем]]>"), std::string::npos) << report;
  EXPECT_NE(said.find("\tstopped: the user's session is ending\n"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(m_tasks.Path() / "a.xml")) << "the task waits for the next run";
  EXPECT_TRUE(source.starts_with(ReadFileBytes(target)));

  CDownloader next(FolderArguments());
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_TRUE(ReadFileBytes(target) == source);
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(HeaderValue(requests[1], "Range"), "bytes=" + std::to_string(endedAt) + "-")
      << "the record agrees with the partial file";
  EXPECT_EQ(NamesIn(m_targets.Path()), std::vector<std::string>{name});
}

}  // namespace
