#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <oaidl.h>

#include <functional>
#include <memory>
#include <string>

#include "host/automation/com_ref.h"

// The embedded browser as a window asks it: the few operations the HTML windows need of the
// WebBrowser control. An interface, so that the windows can be driven by tests with a browser
// that loads nothing: under Wine without its Gecko engine the control creates, activates and
// navigates, but no page ever completes.
class IEmbeddedBrowser {
 public:
  virtual ~IEmbeddedBrowser() = default;
  // Starts loading "about:blank" or a plain file path; returns at once.
  virtual void Navigate(const std::wstring& target) = 0;
  // True once the page last navigated to has loaded (ready state complete).
  virtual bool IsComplete() = 0;
  // Keeps the browser filling the client area of the window.
  virtual void Resize(int width, int height) = 0;
  // The script object of the document shown (the document's Script property): it answers name
  // look-ups for the page's globals and calls them. Null before a document exists.
  virtual CComRef<IDispatch> ScriptObject() = 0;
  // The browser's keyboard handling for a key message bound for its windows (Tab between
  // fields, the editing keys): true when it took the message, which then goes no further.
  virtual bool TranslateKey(MSG& message) = 0;
};

// Makes the browser of one window: a child filling `window`'s client area, which hands
// `external` (the window's bridge object) to the page as window.external, for documents loaded
// from a local file only. Null when no browser can be made.
using BrowserFactory =
    std::function<std::unique_ptr<IEmbeddedBrowser>(HWND window, IDispatch* external)>;
