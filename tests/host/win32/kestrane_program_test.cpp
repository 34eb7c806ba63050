// kestrane.exe as users start it, with the system's WebBrowser control, under Wine on the
// virtual display of scripts/test-windows.sh with mshtml left enabled (tests/host/CMakeLists.txt).
// Wine 8.0 without its Gecko engine makes, activates and navigates the control but never
// completes a page, so these cases stop short of the page: every wait here has a time limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/code_page.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

fs::path BuiltProgram() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path().parent_path() / L"bin" / L"kestrane.exe";
}

// kestrane.exe copied into a program folder of the test's own and started there; killed when
// the object goes if it still runs.
class CKestrane {
 public:
  explicit CKestrane(const fs::path& folder) : m_program(folder / L"kestrane.exe") {
    fs::copy_file(BuiltProgram(), m_program, fs::copy_options::overwrite_existing);
    std::wstring line = L"\"" + m_program.wstring() + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &m_process)) {
      ADD_FAILURE() << "kestrane.exe does not start: " << GetLastError();
    }
  }
  ~CKestrane() {
    if (m_process.hProcess != nullptr) {
      if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.hProcess, 9);
        WaitForSingleObject(m_process.hProcess, 10000);
      }
      CloseHandle(m_process.hProcess);
      CloseHandle(m_process.hThread);
    }
  }

  // Its visible top-level window, waited for up to `timeout`; null if none appeared.
  HWND WaitForWindow(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      struct CSearch {
        DWORD m_process;
        HWND m_found;
      } search{m_process.dwProcessId, nullptr};
      EnumWindows(
          [](HWND window, LPARAM found) -> BOOL {
            auto* search = reinterpret_cast<CSearch*>(found);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == search->m_process && IsWindowVisible(window) &&
                GetWindow(window, GW_OWNER) == nullptr) {
              search->m_found = window;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&search));
      if (search.m_found != nullptr ||
          WaitForSingleObject(m_process.hProcess, 20) != WAIT_TIMEOUT) {
        return search.m_found;
      }
    }
    return nullptr;
  }

  // How long the process took to end, waiting at most `limit` (then more than that).
  std::chrono::milliseconds TimeToExit(std::chrono::milliseconds limit = 10s) {
    const auto start = Clock::now();
    if (WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(limit.count())) !=
        WAIT_OBJECT_0) {
      return limit + 1ms;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }
  DWORD ExitCode() {
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
  }

 private:
  fs::path m_program;
  PROCESS_INFORMATION m_process = {};
};

// The run log's lines as UTF-8: one file per run in Log\.
std::string RunLogs(const fs::path& folder) {
  std::string text;
  for (const std::string& name : NamesIn(folder / "Log")) {
    text += platform::AnsiToUtf8(ReadFileBytes(folder / "Log" / Utf8Path(name)));
  }
  return text;
}

TEST(KestraneProgram, WithoutContentHtmItLogsThatShowsItsWindowAndEndsOnCloseWithinASecond) {
  CTempFolder folder;
  CKestrane kestrane(folder.Path());
  const HWND window = kestrane.WaitForWindow(30s);
  ASSERT_NE(window, nullptr);
  wchar_t caption[64] = {};
  GetWindowTextW(window, caption, 64);
  EXPECT_STREQ(caption, L"Центр управления");
  // The folders of its start, and the one line a missing page gets; the control itself was made.
  EXPECT_TRUE(fs::is_directory(folder.Path() / "interface"));
  const std::string log = RunLogs(folder.Path());
  EXPECT_NE(log.find("\tcontent.htm не найден\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("браузер"), std::string::npos) << log;

  // The emulation asked of the control for this executable's name, in the user's settings.
  DWORD mode = 0, size = sizeof mode;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER,
                         L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                         L"FEATURE_BROWSER_EMULATION",
                         L"kestrane.exe", RRF_RT_REG_DWORD, nullptr, &mode, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(mode, 11001u);

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_LT(kestrane.TimeToExit(), 1s);
  EXPECT_EQ(kestrane.ExitCode(), 0u);
}

TEST(KestraneProgram, APageThatNeverLoadsStillGetsItsWindowShownAndLogged) {
  CTempFolder folder;
  fs::create_directories(folder.Path() / "interface");
  folder.Write("interface/content.htm", "<html><body>content</body></html>");
  CKestrane kestrane(folder.Path());
  // The blank page's wait is 15 s; under Wine it never completes.
  const HWND window = kestrane.WaitForWindow(45s);
  ASSERT_NE(window, nullptr);
  const std::string log = RunLogs(folder.Path());
  // Windows loads the blank page at once and logs nothing; Wine 8.0 without Gecko never does.
  if (!log.empty()) {
    EXPECT_NE(log.find("\tстраница about:blank не загрузилась за 15000 мс"), std::string::npos)
        << log;
  }
  // Wine 8.0 without Gecko holds the window's thread for about 10 s soon after the navigation to
  // content.htm (the close was handled 10.2 s after it was posted in 6 runs of 6, the window
  // still up meanwhile; in other runs at once). Windows is to show the second that the case
  // without a navigation holds here; until then this case asks only that the program ends by
  // itself. Remove the allowance when the tests run on a Wine with a web engine, or on Windows.
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_LT(kestrane.TimeToExit(30s), 30s);
}

}  // namespace
