#include "downloader/gtk/downloader_dlg.h"

#include "common/gtk/app_icon.h"
#include "platform/code_page.h"
#include "platform/message_loop.h"

namespace {

// The window's layout in pixels: 8-point dialog units at about 1.5 pixels across and 1.625
// down, so the 220 x 23 unit window with its bar and button keeps its proportions.
constexpr int kWindowWidth = 330, kWindowHeight = 37;
constexpr int kBarX = 10, kBarY = 6, kBarWidth = 233, kBarHeight = 23;
constexpr int kButtonX = 248, kButtonY = 6, kButtonWidth = 75, kButtonHeight = 24;

// The theme's minimum heights would make the button and the bar taller than the layout.
constexpr const char* kStyle =
    "#downloader-stop { min-height: 0; padding: 0 6px; }"
    "#downloader-bar trough, #downloader-bar progress { min-height: 21px; }";

void ApplyStyle() {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

bool CDownloaderDlg::InitToolkit() {
  return gtk_init_check(nullptr, nullptr);
}

CDownloaderDlg::CDownloaderDlg() {
  ApplyStyle();
  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(m_window), "Folvaro Загрузчик");
  gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
  // No close button: the run ends by itself, or through Enter or Escape.
  gtk_window_set_deletable(GTK_WINDOW(m_window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(m_window), kWindowWidth, kWindowHeight);
  GList* icons = CreateApplicationIcons(AppIconSign::Download);
  gtk_window_set_icon_list(GTK_WINDOW(m_window), icons);
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);

  GtkWidget* layout = gtk_fixed_new();
  gtk_widget_set_size_request(layout, kWindowWidth, kWindowHeight);
  m_progressBar = gtk_progress_bar_new();
  gtk_widget_set_name(m_progressBar, "downloader-bar");
  gtk_widget_set_size_request(m_progressBar, kBarWidth, kBarHeight);
  gtk_fixed_put(GTK_FIXED(layout), m_progressBar, kBarX, kBarY);
  m_stopButton = gtk_button_new_with_label("Стоп");
  gtk_widget_set_name(m_stopButton, "downloader-stop");
  gtk_widget_set_size_request(m_stopButton, kButtonWidth, kButtonHeight);
  gtk_fixed_put(GTK_FIXED(layout), m_stopButton, kButtonX, kButtonY);
  gtk_container_add(GTK_CONTAINER(m_window), layout);

  g_signal_connect(m_window, "key-press-event", G_CALLBACK(&CDownloaderDlg::OnKeyPress), this);
  g_signal_connect(m_window, "delete-event", G_CALLBACK(&CDownloaderDlg::OnDeleteEvent), this);
  g_signal_connect(m_stopButton, "clicked", G_CALLBACK(&CDownloaderDlg::OnStopClicked), this);
  ShowBar();
}

CDownloaderDlg::~CDownloaderDlg() {
  Destroy();
}

void CDownloaderDlg::RunModal(const std::function<void()>& onInitDialog) {
  onInitDialog();
  if (!IsDestroyed()) {
    gtk_widget_show_all(m_window);
  }
  platform::RunMessagesUntil([this] { return IsDestroyed(); });
}

void CDownloaderDlg::Raise() {
  if (!IsDestroyed()) {
    gtk_window_deiconify(GTK_WINDOW(m_window));
    gtk_window_present(GTK_WINDOW(m_window));
  }
}

void CDownloaderDlg::ShowBar() {
  if (IsDestroyed()) {
    return;  // the bar went with the window
  }
  // The model keeps the true KiB; the bar on screen has a range of its own, 0 to 1.
  double fraction = Bar().Upper() == 0 ? 0.0
                                       : static_cast<double>(Bar().Position()) /
                                             static_cast<double>(Bar().Upper());
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_progressBar), fraction);
}

void CDownloaderDlg::SetCaption(const std::string& caption) {
  if (!IsDestroyed()) {
    gtk_window_set_title(GTK_WINDOW(m_window), platform::AnsiToUtf8(caption).c_str());
  }
}

void CDownloaderDlg::MoveOutOfTheWay() {
  if (IsDestroyed()) {
    return;
  }
  // Minimised, the window would be lost on a desktop without a task bar: it is shown instead,
  // in the bottom right corner of the work area, and leaves the focus where the user has it.
  gtk_window_set_focus_on_map(GTK_WINDOW(m_window), FALSE);
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) {
    return;
  }
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // With this gravity the window manager puts the frame's outer corner where the window's own
  // corner would be, caption included. The window keeps the layout's fixed size.
  gtk_window_set_gravity(GTK_WINDOW(m_window), GDK_GRAVITY_SOUTH_EAST);
  gtk_window_move(GTK_WINDOW(m_window), area.x + area.width - kWindowWidth,
                  area.y + area.height - kWindowHeight);
}

void CDownloaderDlg::ShowPathMessage(const std::string& text) {
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(m_window), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                          GTK_BUTTONS_OK, "%s", platform::AnsiToUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), "Путь");
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

void CDownloaderDlg::DestroyToolkitWindow() {
  gtk_widget_destroy(m_window);
}

gboolean CDownloaderDlg::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_Escape:
      // The dialog's OK and Cancel.
      static_cast<CDownloaderDlg*>(self)->CloseByUser();
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean CDownloaderDlg::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  // A window manager that offers closing anyway gets the Escape behaviour.
  static_cast<CDownloaderDlg*>(self)->CloseByUser();
  return TRUE;
}

void CDownloaderDlg::OnStopClicked(GtkButton*, gpointer self) {
  static_cast<CDownloaderDlg*>(self)->PressStop();
}
