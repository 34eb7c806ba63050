#include "host/window/win32/al_ext_dlg.h"

#include "host/window/screen_coordinate.h"
#include "host/window/win32/resource_ids.h"
#include "platform/message_loop.h"

CAlExtDlg::CAlExtDlg(CWindowKit& kit, CHtmlWindow& mainWindow, CPopUpRule& rule,
                     CHtmlWindow& opener, const CDialogRequest& request, std::int32_t screenX,
                     std::int32_t screenY)
    : CHtmlWindow(kit, &mainWindow, rule),
      m_page(request.m_page),
      m_opener(opener),
      m_x(screenX),
      m_y(screenY),
      m_width(request.m_width),
      m_height(request.m_height),
      m_resizable(request.m_resizable),
      m_modeless(request.m_modeless),
      m_toolWindow(request.m_toolWindow) {}

bool CAlExtDlg::OnInitDialog() {
  if (!Create(m_toolWindow ? IDD_TOOL_WINDOW : IDD_DIALOG_WINDOW, m_opener.Window())) {
    return false;
  }
  SetWindowPos(Window(), nullptr, m_x, m_y, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
  NavigateToFile(m_host.m_interfaceDir + m_page);
  WaitForPage(m_page.c_str());
  return true;
}

void CAlExtDlg::ShowModeless() {
  if (!IsDestroyed()) {
    ShowWindow(Window(), SW_SHOWNORMAL);
  }
}

void CAlExtDlg::RunModal() {
  std::weak_ptr<void> lifetime = Lifetime();
  if (!OnInitDialog() || lifetime.expired()) {
    return;
  }
  // The main window and the opener take no input while the modal window runs.
  const HWND mainWindow = m_mainWindow->Window();
  const HWND opener = m_opener.Window();
  const bool mainWasEnabled = EnableWindow(mainWindow, FALSE) == FALSE;
  const bool openerWasEnabled = opener != mainWindow && EnableWindow(opener, FALSE) == FALSE;
  if (!IsDestroyed()) {
    ShowWindow(Window(), SW_SHOWNORMAL);
  }
  platform::RunMessagesUntil([&] { return lifetime.expired() || IsDestroyed(); });
  // Handles, not the objects: either window may have gone meanwhile, and the system ignores a
  // handle that no longer names a window.
  if (openerWasEnabled) {
    EnableWindow(opener, TRUE);
  }
  if (mainWasEnabled) {
    EnableWindow(mainWindow, TRUE);
  }
}

void CAlExtDlg::CloseDialog() {
  if (m_modeless) {
    if (!IsDestroyed()) {
      ShowWindow(Window(), SW_HIDE);
    }
  } else {
    EndDialog();
  }
}

void CAlExtDlg::OnSizing(RECT& frame) {
  if (!m_resizable) {
    frame.right = frame.left + m_width;
    frame.bottom = frame.top + m_height;
  }
}

std::int32_t CHtmlWindow::OpenDialog(const CDialogRequest& request) {
  // One secondary window per window: the one before goes, with every window it opened.
  m_secondary.reset();
  if (m_window == nullptr || m_destroyed) {
    return 0;
  }
  POINT origin{0, 0};
  ClientToScreen(m_window, &origin);
  auto dialog = std::make_unique<CAlExtDlg>(m_kit, *m_mainWindow, m_rule, *this, request,
                                            ScreenCoordinate(origin.x, request.m_x),
                                            ScreenCoordinate(origin.y, request.m_y));
  CAlExtDlg* made = dialog.get();
  std::weak_ptr<void> openerLifetime = Lifetime();
  if (request.m_modeless) {
    // The page loads before the call goes on; meanwhile this window may go (its own opener
    // opened another window), and the new one with it.
    const bool created = made->OnInitDialog();
    if (openerLifetime.expired()) {
      return 1;
    }
    if (!created) {
      return 0;
    }
    m_secondary = std::move(dialog);
    made->ShowModeless();
    return 1;
  }
  m_secondary = std::move(dialog);
  made->RunModal();
  return 1;
}
