#include "host/window/al_ext_dlg.h"

#include <algorithm>

#include "host/window/frame_hints.h"
#include "host/window/x11_window_manager.h"
#include "platform/message_loop.h"

CAlExtDlg::CAlExtDlg(CHostContext& host, CBridgeServer* server, CHtmlWindow* mainWindow,
                     CPopUpEvents& popUpEvents, CHtmlWindow& opener, const CDialogRequest& request,
                     std::int32_t screenX, std::int32_t screenY)
    : CHtmlWindow(host, server, mainWindow, popUpEvents),
      m_page(request.m_page),
      m_opener(opener),
      m_x(screenX),
      m_y(screenY),
      m_width(request.m_width),
      m_height(request.m_height),
      m_resizable(request.m_resizable),
      m_modeless(request.m_modeless),
      m_toolWindow(request.m_toolWindow) {}

CAlExtDlg::~CAlExtDlg() = default;

void CAlExtDlg::OnInitDialog() {
  std::weak_ptr<void> lifetime = Lifetime();
  Create();
  SetUpWindow();
  std::optional<GtkBorder> frame = RequestFrameExtents(m_window);
  if (lifetime.expired()) {
    return;
  }
  if (frame) {
    SetClientSize(m_width - frame->left - frame->right, m_height - frame->top - frame->bottom);
  }
  // No existence test: a missing page shows the engine's own error page.
  NavigateToFile(m_host.m_interfaceDir + m_page);
  platform::RunMessagesUntil(
      [&] { return lifetime.expired() || IsDestroyed() || IsLoadComplete(); });
}

void CAlExtDlg::ShowModeless() {
  if (!IsDestroyed()) {
    gtk_widget_show_all(m_window);
    gtk_window_present(Window());
  }
}

void CAlExtDlg::RunModal() {
  std::weak_ptr<void> lifetime = Lifetime();
  OnInitDialog();
  if (lifetime.expired()) {
    return;
  }
  if (!IsDestroyed()) {
    gtk_widget_show_all(m_window);
    gtk_window_present(Window());
  }
  platform::RunMessagesUntil([&] { return lifetime.expired() || IsDestroyed(); });
}

void CAlExtDlg::CloseDialog() {
  if (m_modeless) {
    if (m_window != nullptr && !IsDestroyed()) {
      gtk_widget_hide(m_window);
    }
  } else {
    EndDialog();
  }
}

void CAlExtDlg::SetUpWindow() {
  GtkWindow* window = Window();
  gtk_window_set_title(window, m_toolWindow ? "" : "Dialog");
  gtk_window_set_type_hint(
      window, m_toolWindow ? GDK_WINDOW_TYPE_HINT_UTILITY : GDK_WINDOW_TYPE_HINT_DIALOG);
  // Owned by the opener: kept above it, gone with it, and no taskbar entry of its own.
  gtk_window_set_transient_for(window, m_opener.Window());
  gtk_window_set_destroy_with_parent(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);

  // The frame's top-left corner goes where asked; until the frame is known, the client area
  // gets the whole size.
  gtk_window_set_gravity(window, GDK_GRAVITY_NORTH_WEST);
  gtk_window_move(window, m_x, m_y);
  SetClientSize(m_width, m_height);

  gtk_widget_realize(m_window);
  // A sizing border only when the page allowed resizing.
  AskForFrameWithoutMinimiseOrMaximise(m_window,
                                       m_resizable ? FrameSizing::Resizable : FrameSizing::Fixed);

  if (!m_modeless) {
    gtk_window_set_modal(window, TRUE);
    // The other windows take no input from now on, while the page loads and the window is not
    // yet shown; once shown, the modal window keeps this grab until it goes.
    gtk_grab_add(m_window);
  }
  g_signal_connect(m_window, "delete-event", G_CALLBACK(&CAlExtDlg::OnDeleteEvent), this);
  g_signal_connect(m_window, "configure-event", G_CALLBACK(&CAlExtDlg::OnConfigure), this);
}

void CAlExtDlg::SetClientSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == m_clientWidth && height == m_clientHeight) {
    return;
  }
  m_clientWidth = width;
  m_clientHeight = height;
  if (!m_resizable) {
    // Held at its size: the window manager offers no sizing.
    GdkGeometry hints{};
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    gtk_window_set_geometry_hints(
        Window(), nullptr, &hints,
        static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
  gtk_window_set_default_size(Window(), width, height);
  gtk_window_resize(Window(), width, height);
}

void CAlExtDlg::FitOuterSize() {
  // The frame may differ from what the window manager announced; the outer size still holds.
  GdkWindow* gdkWindow = gtk_widget_get_window(m_window);
  if (gdkWindow == nullptr || !gtk_widget_get_mapped(m_window)) {
    return;
  }
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdkWindow, &frame);
  const int frameWidth = std::max(0, frame.width - gdk_window_get_width(gdkWindow));
  const int frameHeight = std::max(0, frame.height - gdk_window_get_height(gdkWindow));
  SetClientSize(m_width - frameWidth, m_height - frameHeight);
}

gboolean CAlExtDlg::OnDeleteEvent(GtkWidget* widget, GdkEvent*, gpointer self) {
  // The close box ends a modal window (the opener's call returns) and only hides a pop-up.
  if (static_cast<CAlExtDlg*>(self)->m_modeless) {
    gtk_widget_hide(widget);
    return TRUE;
  }
  return FALSE;
}

gboolean CAlExtDlg::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<CAlExtDlg*>(self)->FitOuterSize();
  return FALSE;
}
