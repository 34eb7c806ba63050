#pragma once

#include <memory>

#include "core/host_context.h"
#include "core/message_target.h"
#include "host/window/win32/html_window.h"

// What the main window owns below its window: the host context, built first, before any window
// exists, and the kit every window shares. A base of its own, so that both outlive the window.
struct CMainWindowParts {
  CMainWindowParts(IMessageTarget* owner, const std::string& appDir, CWindowKit kit);

  std::unique_ptr<CHostContext> m_hostContext;
  CWindowKit m_sharedKit;
};

// The main window: the control center's only top-level window and its whole user interface. It
// owns the host context, shows content.htm from the interface folder, turns the copy's progress
// messages into calls of the page's progress_on... functions, and keeps the pop-up rule over
// every window of the program.
class CKestraneDlg final : private CMainWindowParts, public CHtmlWindow, public IMessageTarget {
 public:
  // Builds the host context for the program folder `appDir` (the executable's when empty).
  // `kit` says how windows get their browser and bridge; its host is set here.
  CKestraneDlg(const std::string& appDir, CWindowKit kit);
  ~CKestraneDlg() override;

  // Creates the window, initializes it, shows it and dispatches messages until it is closed by
  // any way (close box, Alt+F4, dialog_close from its page, app_terminate from any page). False
  // when no window could be made.
  bool RunModal();
  // Creates and initializes the window, shows it, and returns: RunModal without the run.
  bool Open();

  CHostContext& Host() { return *m_hostContext; }

  // IMessageTarget: the copy's messages.
  void OnPostedMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) override;

  // The smallest outer size the user can drag the window to, in pixels.
  static constexpr int kMinimumOuterWidth = 900, kMinimumOuterHeight = 600;

 protected:
  void OnSizing(RECT& frame) override;
  void OnClose() override { EndDialog(); }

 private:
  // The blank page, then content.htm; a missing content.htm is logged and the page stays blank.
  void OnInitDialog();

  CPopUpRule m_popUpRule{*this};
  HHOOK m_keyHook = nullptr;
};
