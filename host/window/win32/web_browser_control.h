#pragma once

#include "host/window/win32/embedded_browser.h"

// The system's WebBrowser control (MSHTML) in a container of our own: the client site, the
// in-place site and frame, and the browser host's answers (no context menu, no drop target of
// ours, no 3-D border and no scroll bars of its own, window.external for local documents only).
// Null when the control cannot be made (COM not initialised on the thread, the control not
// installed).
std::unique_ptr<IEmbeddedBrowser> CreateWebBrowserControl(HWND window, IDispatch* external);
