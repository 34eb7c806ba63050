#pragma once

#include <windows.h>

#include <chrono>

#include "core/host_context.h"
#include "host/window/win32/embedded_browser.h"

// What every HTML window of the program shares, owned by the main window.
struct CWindowKit {
  CHostContext* m_host = nullptr;
  // The browser of each window: the WebBrowser control, or a test's stand-in.
  BrowserFactory m_makeBrowser;
  // How long a window waits for its page to load before it goes on without it.
  std::chrono::milliseconds m_pageWait{15000};
};
