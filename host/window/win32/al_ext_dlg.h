#pragma once

#include <cstdint>
#include <string>

#include "host/window/win32/html_window.h"

// A secondary window that a page opened with dialog_open: a page of the interface folder in a
// window of its own with its own browser and bridge object, placed on the screen as the opener
// asked. Modal: the opener's call waits until the window has closed, and the main window and
// the opener take no input meanwhile. Modeless: a pop-up owned by the opener, which its page's
// dialog_close and its close box only hide, and which the pop-up rule destroys.
class CAlExtDlg final : public CHtmlWindow {
 public:
  // `screenX`, `screenY`: where the window's outer top-left corner goes.
  CAlExtDlg(CWindowKit& kit, CHtmlWindow& mainWindow, CPopUpRule& rule, CHtmlWindow& opener,
            const CDialogRequest& request, std::int32_t screenX, std::int32_t screenY);

  // Creates the window, hidden, placed and sized, and loads the page, dispatching messages
  // until it has loaded (at most the kit's page wait) or the window is gone. False when no
  // window could be made.
  bool OnInitDialog();
  void ShowModeless();
  // Shows the loaded window and dispatches messages until it has closed (dialog_close from its
  // page, its close box, the end of the program), or the object is freed meanwhile.
  void RunModal();

  bool IsModeless() const override { return m_modeless; }
  void CloseDialog() override;

 protected:
  void OnSizing(RECT& frame) override;
  void OnClose() override { CloseDialog(); }

 private:
  std::string m_page;
  CHtmlWindow& m_opener;
  std::int32_t m_x, m_y;
  std::int32_t m_width, m_height;
  bool m_resizable;
  bool m_modeless;
  bool m_toolWindow;
};
