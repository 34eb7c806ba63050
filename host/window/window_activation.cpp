// The pop-up rule shared by every window: a modeless secondary window closes when the user clicks
// into the window that opened it, or switches to another application.

#include "host/window/html_window.h"
#include "host/window/x11_window_manager.h"

namespace {

bool AnyWindowOfOursActive() {
  GList* windows = gtk_window_list_toplevels();
  bool active = false;
  for (GList* item = windows; item != nullptr; item = item->next) {
    active = active || gtk_window_is_active(GTK_WINDOW(item->data));
  }
  g_list_free(windows);
  return active;
}

}  // namespace

void CHtmlWindow::ConnectActivation() {
  g_signal_connect(m_view, "button-press-event", G_CALLBACK(&CHtmlWindow::OnButtonPress), this);
  GdkScreen* screen = gtk_widget_get_screen(m_window);
  if (WindowManagerReportsActiveWindow(screen)) {
    // A switch to another application is the window manager activating a window that is not
    // ours. Reading that avoids guessing from our own focus changes: when a pop-up hides, the
    // focus leaves us for a moment before the window manager hands it to the opener.
    if (m_mainWindow == this) {
      WatchActiveWindow(screen, [this, lifetime = Lifetime(), screen] {
        if (!lifetime.expired() && AnotherApplicationIsActive(screen)) {
          OnActivateApp(false);
        }
      });
    }
    return;
  }
  g_signal_connect(m_window, "notify::is-active", G_CALLBACK(&CHtmlWindow::OnActiveChanged), this);
}

gboolean CHtmlWindow::OnButtonPress(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<CHtmlWindow*>(self)->OnActivate(true);
  return FALSE;  // the page gets the click
}

void CHtmlWindow::OnActiveChanged(GObject*, GParamSpec*, gpointer self) {
  // Without a window manager that reports the active window: the focus leaving our windows for
  // good is the switch. Which window has it is known once the focus events of the change have
  // all been handled; they are pending at default priority, so the check runs after them.
  auto* window = static_cast<CHtmlWindow*>(self);
  if (gtk_window_is_active(window->Window())) {
    return;
  }
  struct CCheck {
    CHtmlWindow* m_mainWindow;
    std::weak_ptr<void> m_lifetime;
  };
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) {
        auto* check = static_cast<CCheck*>(data);
        if (!check->m_lifetime.expired() && !AnyWindowOfOursActive()) {
          check->m_mainWindow->OnActivateApp(false);
        }
        return G_SOURCE_REMOVE;
      },
      new CCheck{window->m_mainWindow, window->m_mainWindow->Lifetime()},
      [](gpointer data) { delete static_cast<CCheck*>(data); });
}

void CHtmlWindow::OnActivate(bool byClick) {
  if (byClick) {
    CloseModelessSecondary();
  }
}

void CHtmlWindow::OnActivateApp(bool active) {
  if (active) {
    return;
  }
  // Every window of the application hears of the switch: the first modeless secondary window
  // along the chain of opened windows closes, and everything it opened goes with it.
  for (CHtmlWindow* window = this; window != nullptr; window = window->m_secondary.get()) {
    if (window->m_secondary && window->m_secondary->IsModeless()) {
      window->CloseModelessSecondary();
      return;
    }
  }
}

void CHtmlWindow::CloseModelessSecondary() {
  if (m_secondary && m_secondary->IsModeless()) {
    m_secondary->EndDialog();
    m_secondary.reset();
  }
}
