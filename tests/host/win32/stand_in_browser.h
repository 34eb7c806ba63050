#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/window/win32/embedded_browser.h"
#include "tests/host/windows/script_engine.h"

// What a stand-in browser saw, kept by the test after the browser has gone.
struct CBrowserRecord {
  std::vector<std::wstring> m_navigations;
  std::vector<WPARAM> m_keysReceived;    // WM_KEYDOWN that reached the page's window
  std::vector<WPARAM> m_keysTranslated;  // key-downs offered to the browser's own handling
  SIZE m_size{};                         // the last size asked of it
  IDispatch* m_external = nullptr;       // what the window handed it for window.external
  int m_alive = 0;                       // browsers of this record not yet gone
  // The last page's script engine, with the window's bridge as its `external`, while its browser
  // lives (PageScript::JScript).
  CScriptEngine* m_engine = nullptr;
};

// The browser that the windows are tested with: a child window filling the client area that
// stands for the page (it records the keys it gets), and pages that load at once, or never (the
// WebBrowser control under Wine without its Gecko engine).
enum class PageLoading { Completes, Never };
// The page's script: none, or the system's JScript engine (COM must be initialised), which the
// window's script object and window.external then are.
enum class PageScript { None, JScript };

BrowserFactory StandInBrowsers(std::shared_ptr<CBrowserRecord> record, PageLoading loading,
                               PageScript script = PageScript::None);

// The page window of the stand-in browser in `window`, or null.
HWND StandInPageWindow(HWND window);
