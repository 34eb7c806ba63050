// What a window's page opens: a secondary window (dialog_open) and the folder and file choosers.

#include "host/pickers/file_choosers.h"
#include "host/window/al_ext_dlg.h"
#include "host/window/screen_coordinate.h"

std::int32_t CHtmlWindow::OpenDialog(const CDialogRequest& request) {
  // One secondary window per window: the one before goes, with every window it opened.
  m_secondary.reset();
  if (m_window == nullptr || m_destroyed) {
    return 0;
  }
  // The client area's top-left corner on the screen.
  int originX = 0, originY = 0;
  if (GdkWindow* client = gtk_widget_get_window(m_window)) {
    gdk_window_get_origin(client, &originX, &originY);
  }
  auto dialog = std::make_unique<CAlExtDlg>(m_host, m_server, m_mainWindow, m_popUpEvents, *this,
                                            request, ScreenCoordinate(originX, request.m_x),
                                            ScreenCoordinate(originY, request.m_y));
  CAlExtDlg* made = dialog.get();
  std::weak_ptr<void> openerLifetime = Lifetime();
  if (request.m_modeless) {
    // The page loads before the call goes on; meanwhile this window may go (its own opener
    // opened another window), and the new one with it.
    made->OnInitDialog();
    if (openerLifetime.expired()) {
      return 1;
    }
    m_secondary = std::move(dialog);
    made->ShowModeless();
    return 1;
  }
  m_secondary = std::move(dialog);
  made->RunModal();
  return 1;
}

std::string CHtmlWindow::SelectFolder() {
  return RunFolderChooser(m_destroyed ? nullptr : Window());
}

std::string CHtmlWindow::SelectFile(const std::string& filter) {
  return RunFileChooser(m_destroyed ? nullptr : Window(), filter);
}
