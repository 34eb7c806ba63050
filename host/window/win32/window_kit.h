#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/host_context.h"
#include "host/bridge/bridge_window.h"
#include "host/window/pop_up_rule.h"
#include "host/window/win32/embedded_browser.h"

// A window's automation object as the window holds it: what the browser hands the page as
// window.external, and the cut made when the window goes while the browser may still hold a
// reference to the object.
class IWindowBridge {
 public:
  virtual ~IWindowBridge() = default;
  virtual IDispatch* Dispatch() = 0;
  // From now on the object's calls fail without reaching the window.
  virtual void Disconnect() = 0;
};

// What every HTML window of the program shares, owned by the main window.
struct CWindowKit {
  CHostContext* m_host = nullptr;
  // The browser of each window: the WebBrowser control, or a test's stand-in.
  BrowserFactory m_makeBrowser;
  // The automation object of each window over the bridge's method table.
  std::function<std::unique_ptr<IWindowBridge>(CHostContext&, IBridgeWindow&)> m_makeBridge;
  // Turns one of the copy's messages into the call of its page function in `script`, the main
  // window's page's script object.
  std::function<void(IDispatch* script, unsigned message, std::uint32_t wParam,
                     std::uint32_t lParam)>
      m_callCopyFunction;
  // How long a window waits for its page to load before it goes on without it.
  std::chrono::milliseconds m_pageWait{15000};
};
