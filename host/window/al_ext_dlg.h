#pragma once

#include <cstdint>
#include <string>

#include "host/window/html_window.h"

// A secondary window that a page opened with dialog_open: a page of the interface folder in a
// window of its own with its own view, web process and bridge object, placed on the screen as
// the opener asked. Modal: the opener's call waits until the window has closed, and no other
// window of ours takes input meanwhile. Modeless: a pop-up that its page's dialog_close and its
// close box only hide, and that its opener destroys on a click or on a switch to another
// application.
class CAlExtDlg final : public CHtmlWindow {
 public:
  // `screenX`, `screenY`: where the window's outer top-left corner goes.
  CAlExtDlg(CHostContext& host, CBridgeServer* server, CHtmlWindow* mainWindow,
            CPopUpEvents& popUpEvents, CHtmlWindow& opener, const CDialogRequest& request,
            std::int32_t screenX, std::int32_t screenY);
  ~CAlExtDlg() override;

  // Creates the window, hidden, and loads the page, dispatching messages until it has loaded
  // (no time limit) or the window is gone.
  void OnInitDialog();
  // Shows the loaded window as a pop-up beside its opener.
  void ShowModeless();
  // OnInitDialog, then the window is shown and messages are dispatched until it has closed
  // (dialog_close from its page, its close box, the end of the program), or the object is
  // freed meanwhile.
  void RunModal();

  bool IsModeless() const override { return m_modeless; }
  void CloseDialog() override;

 private:
  void SetUpWindow();
  // Asks for a client area of that size (at least 1 by 1), held there when not resizable.
  void SetClientSize(int width, int height);
  // The requested outer size, frame and caption included, once the window manager has told us
  // the frame's extents; without a window manager the client area gets the size.
  void FitOuterSize();
  static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);

  std::string m_page;
  CHtmlWindow& m_opener;
  std::int32_t m_x, m_y;
  std::int32_t m_width, m_height;
  bool m_resizable;
  bool m_modeless;
  bool m_toolWindow;
  int m_clientWidth = 0, m_clientHeight = 0;  // what the client area was last asked to be
};
