#pragma once

#include <memory>

#include "core/host_context.h"
#include "core/message_target.h"
#include "host/transport/bridge_server.h"
#include "host/window/html_window.h"
#include "host/window/pop_up_events.h"
#include "host/window/web_sandbox.h"

// What the main window owns below its window: the host context, the transport and the plan of
// the pages' sandbox. A base of its own, so that all exist before the window's base is built and
// outlive it.
struct CMainWindowParts {
  CMainWindowParts(IMessageTarget* owner, const std::string& appDir);
  ~CMainWindowParts();

  std::unique_ptr<CHostContext> m_hostContext;
  std::unique_ptr<CBridgeServer> m_bridgeServer;  // null when no private socket could be made
  CWebSandbox m_webSandbox;
  // The sandbox cannot start and KESTRANE_REQUIRE_SANDBOX=1 asks for it: no window is made.
  bool m_refusedWithoutSandbox = false;
};

// The main window: the control center's only top-level window and its whole user interface.
// It owns the host context (built first, before any window exists) and the transport, shows
// content.htm from the interface folder, turns the copy's progress messages into calls of the
// page's progress_on... functions, and keeps the pop-up rule over every window of the program.
class CKestraneDlg final : private CMainWindowParts, public CHtmlWindow, public IMessageTarget {
 public:
  // Builds the host context (for the program folder `appDir`, or the executable's when empty).
  explicit CKestraneDlg(const std::string& appDir = {});
  ~CKestraneDlg() override;

  // Creates the window, initializes it, shows it and dispatches messages until it is closed by
  // any way (close box, Alt+F4, dialog_close from its page, app_terminate from any page). False,
  // with no window made, when the program must not run without the pages' sandbox.
  bool RunModal();

  // IMessageTarget: each of the copy's messages calls its progress_on... function of the page.
  void OnPostedMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) override;

  // The caption, client size and minimum outer size of the main window, in pixels.
  static constexpr const char* kCaption = "Центр управления";
  static constexpr int kClientWidth = 980, kClientHeight = 637;
  static constexpr int kMinimumOuterWidth = 900, kMinimumOuterHeight = 600;

 private:
  // The blank page, then content.htm; a missing content.htm is logged and the page stays blank.
  void OnInitDialog();
  void SetUpWindow();
  void UpdateMinimumSize();

  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);

  // The pop-up rule's events, for every window of the program. The window base is handed it
  // before it is built and uses it only from Create() on; it goes before the windows' GTK
  // windows do, and their handlers then do nothing.
  CPopUpEvents m_popUpEvents{*this};
  int m_minimumClientWidth = 0, m_minimumClientHeight = 0;
};
