#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "host/automation/bridge_dispatch.h"
#include "host/bridge/bridge_window.h"
#include "host/window/pop_up_rule.h"
#include "host/window/win32/window_kit.h"

// What the main window and the secondary windows share: a dialog of the program's resources
// whose client area is filled by the embedded browser, the page's bridge object, Enter and
// Escape left to the page, the pop-up rule's events and the calls into the page's script.
// Strings are windows-1251 unless said otherwise.
class CHtmlWindow : public IBridgeWindow, public IChainedWindow {
 public:
  // `mainWindow` is the application's main window (null: this one is it); `rule` is the main
  // window's.
  CHtmlWindow(CWindowKit& kit, CHtmlWindow* mainWindow, CPopUpRule& rule);
  ~CHtmlWindow() override;
  CHtmlWindow(const CHtmlWindow&) = delete;
  CHtmlWindow& operator=(const CHtmlWindow&) = delete;

  // Makes the window (hidden) from dialog template `templateId`, owned by `owner`, with its
  // browser and bridge object. False when the window cannot be made.
  bool Create(int templateId, HWND owner);
  HWND Window() const { return m_window; }
  bool IsDestroyed() const { return m_destroyed; }

  // Starts loading "about:blank" or the local file `path` (windows-1251; a relative path is
  // taken from the current folder).
  void NavigateToBlank();
  void NavigateToFile(const std::string& path);
  // Dispatches messages until the page has loaded or the window is gone, at most the kit's
  // page wait (15 s). Windows documents the control reaching READYSTATE_COMPLETE once a page has
  // loaded, which for the blank page and the local pages takes far less. A load that never
  // completes would otherwise leave the program running with no window shown at all, which only
  // the task manager ends; so the window goes on and the run log says why it may stay blank.
  // Seen under Wine 8.0 without its Gecko engine, where not even the blank page completes; kept
  // for Windows too, where a page's load can hang as well (a script that never returns).
  void WaitForPage(const char* what);

  // The page's script object, or null while no document exists.
  CComRef<IDispatch> ScriptObject();

  // Ends this window's run: the window is destroyed from the main loop, after the bridge call
  // that asked for it has answered its page.
  void EndDialog();

  // IBridgeWindow. The pickers are in window_pickers.cpp, dialog_open in al_ext_dlg.cpp.
  std::string SelectFolder() override;
  std::string SelectFile(const std::string& filter) override;
  std::int32_t OpenDialog(const CDialogRequest& request) override;
  void CloseDialog() override;
  void TerminateApplication() override;
  void SetCaption(const std::string& caption) override;

  // IChainedWindow
  IChainedWindow* Secondary() override { return m_secondary.get(); }
  bool IsModeless() const override { return false; }
  void CloseSecondary() override;

  // Expires when this object goes: a nested loop run on behalf of a window checks it when it
  // returns, as the window may have been freed meanwhile (its opener opened another window).
  std::weak_ptr<void> Lifetime() const { return m_lifetime; }

  // The browser's keyboard handling for a key message of this window's browser; Enter and
  // Escape key-downs skip it and go to the focused window (the page) as they are.
  bool PreTranslateKey(MSG& message);
  // The HTML window whose top-level window `window` is or lies in, or null.
  static CHtmlWindow* FromWindow(HWND window);

 protected:
  // WM_SIZING: the proposed outer rectangle, which the window may change.
  virtual void OnSizing(RECT& frame) = 0;
  // The close box, Alt+F4.
  virtual void OnClose() = 0;

  CWindowKit& m_kit;
  CHostContext& m_host;
  CHtmlWindow* m_mainWindow;
  CPopUpRule& m_rule;
  std::unique_ptr<CHtmlWindow> m_secondary;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCreated(HWND window);
  void OnDestroyed();

  HWND m_window = nullptr;
  HICON m_largeIcon = nullptr;
  HICON m_smallIcon = nullptr;
  // The page's window.external, made with the window; the browser may hold it longer.
  std::unique_ptr<CBridgeExternal> m_bridge;
  std::unique_ptr<IEmbeddedBrowser> m_browser;
  bool m_destroyed = false;
  bool m_endRequested = false;
  std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
