// The control center's windows on Windows, made in the test's own process with a stand-in
// browser (tests/host/win32/stand_in_browser.h): under Wine no page ever loads in the WebBrowser
// control, so what the windows do around the browser is tested here, and the real control in
// kestrane_program_test.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <dlgs.h>

#include <chrono>
#include <span>

#include "files/run_log.h"
#include "host/bridge/dispatch.h"
#include "host/window/win32/al_ext_dlg.h"
#include "host/window/win32/kestrane_dlg.h"
#include "platform/code_page.h"
#include "platform/main_loop_sources.h"
#include "platform/message_loop.h"
#include "tests/host/win32/stand_in_browser.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class HtmlWindows : public testing::Test {
 protected:
  // A main window for a program folder of the test's own, with or without content.htm.
  std::unique_ptr<CKestraneDlg> MakeMainWindow(PageLoading loading = PageLoading::Completes,
                                               std::chrono::milliseconds pageWait = 15s,
                                               PageScript script = PageScript::None) {
    CWindowKit kit;
    kit.m_makeBrowser = StandInBrowsers(m_record, loading, script);
    kit.m_pageWait = pageWait;
    return std::make_unique<CKestraneDlg>(m_folder.Slashed(), std::move(kit));
  }
  void WritePage(const std::string& name) {
    std::filesystem::create_directories(m_folder.Path() / "interface");
    m_folder.Write("interface/" + name, "<html></html>");
  }
  // The run log's text as UTF-8.
  std::string RunLog(CKestraneDlg& window) {
    return platform::AnsiToUtf8(ReadFileBytes(
        Utf8Path(platform::AnsiToUtf8(window.Host().m_logDir + window.Host().m_logFileName))));
  }
  std::wstring PagePath(const std::string& name) {
    return (m_folder.Path() / "interface" / name).wstring();
  }
  static HWND SecondaryWindow(CHtmlWindow& window) {
    auto* secondary = dynamic_cast<CHtmlWindow*>(window.Secondary());
    return secondary != nullptr ? secondary->Window() : nullptr;
  }

  CTempFolder m_folder;
  std::shared_ptr<CBrowserRecord> m_record = std::make_shared<CBrowserRecord>();
};

TEST_F(HtmlWindows, TheMainWindowIsMadeAtItsSizeAndShowsTheBlankPageThenContentHtm) {
  WritePage("content.htm");
  auto window = MakeMainWindow();
  ASSERT_TRUE(window->Open());
  const HWND handle = window->Window();
  EXPECT_TRUE(IsWindowVisible(handle));
  // The template's 653 by 392 dialog units of its font, at the screen's top-left corner.
  RECT expected{0, 0, 653, 392};
  MapDialogRect(handle, &expected);
  RECT client{}, frame{};
  GetClientRect(handle, &client);
  GetWindowRect(handle, &frame);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);
  EXPECT_GT(client.right, 900);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  // The browser fills the client area.
  EXPECT_EQ(m_record->m_size.cx, client.right);
  EXPECT_EQ(m_record->m_size.cy, client.bottom);
  wchar_t caption[64] = {};
  GetWindowTextW(handle, caption, 64);
  EXPECT_STREQ(caption, L"Центр управления");
  // A frame that sizes, a close box, a taskbar button; no minimise or maximise box.
  const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  // The application icon, big and small.
  EXPECT_NE(SendMessageW(handle, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(handle, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(m_record->m_navigations,
            (std::vector<std::wstring>{L"about:blank", PagePath("content.htm")}));
  EXPECT_EQ(RunLog(*window), "");
}

TEST_F(HtmlWindows, DraggingABorderNeverMakesTheMainWindowSmallerThan900By600) {
  auto window = MakeMainWindow();
  ASSERT_TRUE(window->Open());
  struct Case {
    const char* why;
    WPARAM edge;
    RECT proposed;
    RECT expected;
  };
  const Case cases[] = {
      {"too narrow from the right", WMSZ_RIGHT, {100, 50, 500, 800}, {100, 50, 1000, 800}},
      {"too low from the bottom", WMSZ_BOTTOM, {0, 0, 1000, 300}, {0, 0, 1000, 600}},
      {"the left border past the limit moves the window right",
       WMSZ_LEFT,
       {700, 0, 1000, 700},
       {700, 0, 1600, 700}},
      {"the top-left corner past both limits",
       WMSZ_TOPLEFT,
       {500, 400, 900, 700},
       {500, 400, 1400, 1000}},
      {"large enough is left alone", WMSZ_BOTTOMRIGHT, {0, 0, 900, 600}, {0, 0, 900, 600}},
  };
  for (const Case& c : cases) {
    RECT rect = c.proposed;
    SendMessageW(window->Window(), WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&rect));
    EXPECT_TRUE(EqualRect(&rect, &c.expected))
        << c.why << ": " << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  }
}

TEST_F(HtmlWindows, EnterAndEscapeReachThePageAndCloseNothing) {
  auto window = MakeMainWindow();
  ASSERT_TRUE(window->Open());
  const HWND page = StandInPageWindow(window->Window());
  ASSERT_NE(page, nullptr);
  // As typed: through the thread's queue, where the keys' pre-translation sees them.
  for (WPARAM key : {VK_RETURN, VK_ESCAPE, VK_TAB}) {
    PostMessageW(page, WM_KEYDOWN, key, 1);
    PostMessageW(page, WM_KEYUP, key, 0xC0000001);
  }
  // A dialog manager would make them OK and Cancel; they close nothing either.
  PostMessageW(window->Window(), WM_COMMAND, IDOK, 0);
  PostMessageW(window->Window(), WM_COMMAND, IDCANCEL, 0);
  platform::RunMessagesUntil([&] { return m_record->m_keysReceived.size() == 3; }, 5s);
  platform::PumpMessages();
  EXPECT_FALSE(window->IsDestroyed());
  EXPECT_TRUE(IsWindow(window->Window()));
  EXPECT_EQ(m_record->m_keysReceived, (std::vector<WPARAM>{VK_RETURN, VK_ESCAPE, VK_TAB}));
  // Enter and Escape skip the browser's keyboard handling; other keys are offered to it.
  EXPECT_EQ(m_record->m_keysTranslated, (std::vector<WPARAM>{VK_TAB}));
}

TEST_F(HtmlWindows, AMissingContentHtmIsLoggedAndTheBlankPageStays) {
  auto window = MakeMainWindow();
  ASSERT_TRUE(window->Open());
  EXPECT_TRUE(IsWindowVisible(window->Window()));
  EXPECT_EQ(m_record->m_navigations, (std::vector<std::wstring>{L"about:blank"}));
  const std::string log = RunLog(*window);
  EXPECT_NE(log.find("\tcontent.htm не найден\r\n"), std::string::npos) << log;
}

TEST_F(HtmlWindows, ABlankPageThatNeverLoadsIsWaitedForOnlySoLongAndLogged) {
  WritePage("content.htm");
  auto window = MakeMainWindow(PageLoading::Never, 300ms);
  const auto start = Clock::now();
  ASSERT_TRUE(window->Open());
  EXPECT_GE(Clock::now() - start, 300ms);
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(IsWindowVisible(window->Window()));
  EXPECT_EQ(m_record->m_navigations,
            (std::vector<std::wstring>{L"about:blank", PagePath("content.htm")}));
  EXPECT_NE(RunLog(*window).find(
                "\tстраница about:blank не загрузилась за 300 мс: окно показано без неё\r\n"),
            std::string::npos)
      << RunLog(*window);
}

TEST_F(HtmlWindows, AppTerminateTheCloseBoxAndDialogCloseEndTheRunWithinASecond) {
  struct Case {
    const char* how;
    std::function<void(CKestraneDlg&)> end;
  };
  const Case cases[] = {
      {"app_terminate from the page",
       [](CKestraneDlg& window) {
         const std::optional<int> id = LookUpBridgeMethod("app_terminate");
         ASSERT_TRUE(id.has_value());
         const CInvocationResult result =
             InvokeBridgeMethod(*id, std::span<const ScriptValue>{}, window.Host(), window);
         EXPECT_FALSE(result.m_error.has_value());
       }},
      {"dialog_close from the main page",
       [](CKestraneDlg& window) {
         const CInvocationResult result =
             InvokeBridgeMethod(*LookUpBridgeMethod("dialog_close"), std::span<const ScriptValue>{},
                                window.Host(), window);
         EXPECT_FALSE(result.m_error.has_value());
       }},
      {"WM_CLOSE (the close box, Alt+F4)",
       [](CKestraneDlg& window) { PostMessageW(window.Window(), WM_CLOSE, 0, 0); }},
  };
  for (const Case& c : cases) {
    auto window = MakeMainWindow();
    Clock::time_point asked;
    bool forced = false;
    platform::PostToMainLoop([&] {
      asked = Clock::now();
      c.end(*window);
    });
    // Should the run not end, the test ends it, so that it fails instead of hanging.
    auto guard = platform::RunOnceAfter(10s, [&] {
      forced = true;
      DestroyWindow(window->Window());
    });
    ASSERT_TRUE(window->RunModal()) << c.how;
    EXPECT_FALSE(forced) << c.how;
    EXPECT_LT(Clock::now() - asked, 1s) << c.how;
    EXPECT_FALSE(IsWindow(window->Window())) << c.how;
  }
}

TEST_F(HtmlWindows, AppTerminateFromAModalWindowsPageEndsTheWholeProgram) {
  WritePage("modal.htm");
  auto window = MakeMainWindow();
  Clock::time_point asked;
  HWND modal = nullptr;
  std::int32_t opened = -1;
  bool forced = false;
  // The main page opens a modal window; that window's page calls app_terminate.
  platform::PostToMainLoop([&] {
    const CDialogRequest request{.m_page = "modal.htm", .m_width = 300, .m_height = 200};
    opened = window->OpenDialog(request);
  });
  auto terminator = platform::RunOnceAfter(200ms, [&] {
    auto* secondary = dynamic_cast<CHtmlWindow*>(window->Secondary());
    ASSERT_NE(secondary, nullptr);
    modal = secondary->Window();
    asked = Clock::now();
    InvokeBridgeMethod(*LookUpBridgeMethod("app_terminate"), std::span<const ScriptValue>{},
                       window->Host(), *secondary);
  });
  auto guard = platform::RunOnceAfter(10s, [&] {
    forced = true;
    DestroyWindow(window->Window());
  });
  ASSERT_TRUE(window->RunModal());
  EXPECT_FALSE(forced);
  EXPECT_LT(Clock::now() - asked, 1s);
  EXPECT_EQ(opened, 1) << "the opener's dialog_open returned when its window went";
  ASSERT_NE(modal, nullptr);
  EXPECT_FALSE(IsWindow(modal));
  EXPECT_FALSE(IsWindow(window->Window()));
}

TEST_F(HtmlWindows, AModelessToolWindowOpensWhereAskedAndClosesOnAClickIntoItsOpener) {
  WritePage("popup.htm");
  auto window = MakeMainWindow();
  ASSERT_TRUE(window->Open());
  const CDialogRequest request{.m_page = "popup.htm",
                               .m_x = 10,
                               .m_y = 20,
                               .m_width = 300,
                               .m_height = 200,
                               .m_modeless = true,
                               .m_resizable = false,
                               .m_toolWindow = true};
  EXPECT_EQ(window->OpenDialog(request), 1);
  const HWND popUp = SecondaryWindow(*window);
  ASSERT_NE(popUp, nullptr);
  EXPECT_TRUE(IsWindowVisible(popUp));
  EXPECT_EQ(GetWindow(popUp, GW_OWNER), window->Window());
  EXPECT_TRUE(GetWindowLongPtrW(popUp, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindowTextLengthW(popUp), 0);
  EXPECT_NE(SendMessageW(popUp, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(SendMessageW(popUp, WM_GETICON, ICON_SMALL, 0), 0) << "no small icon of its own";
  POINT origin{0, 0};
  ClientToScreen(window->Window(), &origin);
  RECT frame{};
  GetWindowRect(popUp, &frame);
  EXPECT_EQ(frame.left, origin.x + 10);
  EXPECT_EQ(frame.top, origin.y + 20);
  EXPECT_EQ(frame.right - frame.left, 300);
  EXPECT_EQ(frame.bottom - frame.top, 200);
  EXPECT_EQ(m_record->m_navigations.back(), PagePath("popup.htm"));
  // Not resizable: any sizing holds the size.
  RECT sizing{frame.left, frame.top, frame.left + 500, frame.top + 50};
  SendMessageW(popUp, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&sizing));
  EXPECT_EQ(sizing.right - sizing.left, 300);
  EXPECT_EQ(sizing.bottom - sizing.top, 200);

  // dialog_close from its page hides it; the opener still holds it.
  auto* secondary = dynamic_cast<CHtmlWindow*>(window->Secondary());
  InvokeBridgeMethod(*LookUpBridgeMethod("dialog_close"), std::span<const ScriptValue>{},
                     window->Host(), *secondary);
  EXPECT_FALSE(IsWindowVisible(popUp));
  EXPECT_EQ(SecondaryWindow(*window), popUp);
  // Activation from the keyboard closes nothing; a click into the opener does.
  SendMessageW(window->Window(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(SecondaryWindow(*window), popUp);
  SendMessageW(window->Window(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_EQ(window->Secondary(), nullptr);
  platform::RunMessagesUntil([&] { return !IsWindow(popUp); }, 5s);
  EXPECT_FALSE(IsWindow(popUp));
  EXPECT_EQ(m_record->m_alive, 1);  // the main window's browser alone
}

TEST_F(HtmlWindows, AnotherApplicationActivatedClosesThePopUpAndEveryWindowItOpened) {
  WritePage("popup.htm");
  auto window = MakeMainWindow();
  ASSERT_TRUE(window->Open());
  CDialogRequest request{
      .m_page = "popup.htm", .m_width = 300, .m_height = 200, .m_modeless = true};
  ASSERT_EQ(window->OpenDialog(request), 1);
  auto* popUp = dynamic_cast<CHtmlWindow*>(window->Secondary());
  ASSERT_EQ(popUp->OpenDialog(request), 1);
  const HWND inner = SecondaryWindow(*popUp);
  ASSERT_NE(inner, nullptr);
  // An ordinary frame: the caption the template gives until the page sets one.
  wchar_t caption[16] = {};
  GetWindowTextW(inner, caption, 16);
  EXPECT_STREQ(caption, L"Dialog");
  EXPECT_FALSE(GetWindowLongPtrW(inner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  const HWND popUpWindow = popUp->Window();
  SendMessageW(window->Window(), WM_ACTIVATEAPP, FALSE, 0);
  platform::RunMessagesUntil([&] { return !IsWindow(inner) && !IsWindow(popUpWindow); }, 5s);
  EXPECT_FALSE(IsWindow(popUpWindow));
  EXPECT_EQ(window->Secondary(), nullptr);
  EXPECT_FALSE(IsWindow(inner));
  EXPECT_EQ(m_record->m_alive, 1);
}

TEST_F(HtmlWindows, AModalWindowHoldsTheCallAndTheOpenersInputUntilItCloses) {
  WritePage("modal.htm");
  auto window = MakeMainWindow();
  ASSERT_TRUE(window->Open());
  bool mainWasDisabled = false;
  HWND modal = nullptr;
  // Runs inside the modal run: the window is up, the opener waits in dialog_open.
  auto closer = platform::RunOnceAfter(100ms, [&] {
    modal = SecondaryWindow(*window);
    mainWasDisabled = !IsWindowEnabled(window->Window());
    if (modal != nullptr) {
      PostMessageW(modal, WM_CLOSE, 0, 0);  // its close box
    }
  });
  auto guard = platform::RunOnceAfter(10s, [&] {
    if (auto* secondary = dynamic_cast<CHtmlWindow*>(window->Secondary())) {
      secondary->EndDialog();
    }
  });
  const CDialogRequest request{.m_page = "modal.htm", .m_width = 300, .m_height = 200};
  EXPECT_EQ(window->OpenDialog(request), 1);
  ASSERT_NE(modal, nullptr);
  EXPECT_TRUE(mainWasDisabled);
  EXPECT_TRUE(IsWindowEnabled(window->Window()));
  EXPECT_FALSE(IsWindow(modal));
  EXPECT_FALSE(window->IsDestroyed());
}

// The page's script (Wine's JScript standing in for the page's engine) reaches the window's
// bridge as window.external and the window calls the page's progress functions during a copy.
TEST_F(HtmlWindows, ThePageCallsTheBridgeOfItsWindowAndGetsTheCopysProgressByName) {
  CComApartment com;
  ASSERT_TRUE(com.Ready());
  WritePage("content.htm");
  m_folder.Write("source.bin", "twelve bytes");
  auto window = MakeMainWindow(PageLoading::Completes, 15s, PageScript::JScript);
  ASSERT_TRUE(window->Open());
  CScriptEngine* page = m_record->m_engine;
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Ready());
  EXPECT_EQ(page->Evaluate("typeof external.fs_copy"), "unknown");
  // The copy takes full paths: the test's folder as a script string.
  std::string work;
  for (char c : m_folder.Slashed()) {
    work += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  ASSERT_EQ(
      page->Run(
          "var work = '" + work +
          "';"
          "external.app_set_caption('Заказы');"
          "var seen = [];"
          "function progress_onstart(a, b) { seen.push('start ' + a + ',' + b); }"
          "function progress_onprogress(a, b) { seen.push(a + ',' + b); }"
          "function progress_onend(a, b) {"
          "  seen.push('end ' + a + ',' + b + ' ' + external.fs_file_exist(work + 'copy.bin'));"
          "}"
          "function progress_onerror() { seen.push('error ' + arguments.length); }"
          "var copied = external.fs_copy(work + 'source.bin', work + 'copy.bin');"
          "var failed = external.fs_copy(work + 'missing.bin', work + 'other.bin');"),
      S_OK);
  wchar_t caption[32] = {};
  GetWindowTextW(window->Window(), caption, 32);
  EXPECT_STREQ(caption, L"Заказы");
  EXPECT_EQ(page->Evaluate("copied + ',' + failed"), "1,0");
  // The end and error messages come after fs_copy has returned, from the main loop.
  platform::RunMessagesUntil([&] { return page->Evaluate("seen[seen.length - 1]") == "error 0"; },
                             5s);
  EXPECT_EQ(page->Evaluate("seen.join('|')"), "start 0,0|12,0|12,12|end 0,0 1|start 0,0|error 0");
  EXPECT_TRUE(page->Errors().empty());
}

// The system dialog of this thread that is not one of the program's windows, or null.
HWND OpenSystemDialog(HWND mainWindow) {
  struct CSearch {
    HWND m_main;
    HWND m_found;
  } search{mainWindow, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) -> BOOL {
        auto* search = reinterpret_cast<CSearch*>(found);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (window != search->m_main && IsWindowVisible(window) && wcscmp(name, L"#32770") == 0) {
          search->m_found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.m_found;
}

TEST_F(HtmlWindows, ThePickersRunOwnedByTheWindowAndAnswerAsThePageExpects) {
  auto window = MakeMainWindow();
  ASSERT_TRUE(window->Open());
  const std::filesystem::path file = m_folder.Write("chosen.txt", "x");

  // The file dialog: the filter's types in order, the first selected; a typed name confirmed.
  std::vector<std::wstring> types;
  LRESULT selected = -1;
  auto typist = platform::RunEvery(50ms, [&] {
    const HWND dialog = OpenSystemDialog(window->Window());
    if (dialog == nullptr || !types.empty()) {
      return;
    }
    const HWND typeList = GetDlgItem(dialog, cmb1);
    for (LRESULT i = 0, count = SendMessageW(typeList, CB_GETCOUNT, 0, 0); i < count; ++i) {
      wchar_t text[64] = {};
      SendMessageW(typeList, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      types.push_back(text);
    }
    selected = SendMessageW(typeList, CB_GETCURSEL, 0, 0);
    HWND name = GetDlgItem(dialog, cmb13);
    if (name == nullptr) {
      name = GetDlgItem(dialog, edt1);
    }
    SetWindowTextW(name, file.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  auto guard = platform::RunOnceAfter(20s, [&] {
    if (const HWND dialog = OpenSystemDialog(window->Window())) {
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  const std::string chosen = window->SelectFile("Text files (*.txt)|*.txt|All files (*.*)|*.*||");
  typist.Remove();
  EXPECT_EQ(platform::AnsiToUtf8(chosen), Utf8Text(file));
  EXPECT_EQ(types, (std::vector<std::wstring>{L"Text files (*.txt)", L"All files (*.*)"}));
  EXPECT_EQ(selected, 0);

  // The folder browser, owned by the window; cancelled, it gives the empty string.
  HWND owner = nullptr;
  auto canceller = platform::RunEvery(50ms, [&] {
    if (const HWND dialog = OpenSystemDialog(window->Window()); dialog != nullptr && !owner) {
      owner = GetWindow(dialog, GW_OWNER);
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  EXPECT_EQ(window->SelectFolder(), "");
  EXPECT_EQ(owner, window->Window());
}

}  // namespace
