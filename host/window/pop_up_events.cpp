#include "host/window/pop_up_events.h"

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

// What a window's handlers carry: the events object, which the window's widgets may outlive,
// and the window, which goes only after its widgets.
struct CPopUpEvents::CWatched {
  CPopUpEvents* m_events;
  std::weak_ptr<void> m_lifetime;
  IChainedWindow* m_window;
};

void CPopUpEvents::Watch(IChainedWindow& window, GtkWidget* toplevel, GtkWidget* view) {
  g_signal_connect_data(view, "button-press-event", G_CALLBACK(&CPopUpEvents::OnButtonPress),
                        new CWatched{this, m_lifetime, &window}, &CPopUpEvents::FreeWatched,
                        static_cast<GConnectFlags>(0));
  GdkScreen* screen = gtk_widget_get_screen(toplevel);
  if (WindowManagerReportsActiveWindow(screen)) {
    if (!m_watchingWindowManager) {
      m_watchingWindowManager = true;
      WatchActiveWindow(screen, [this, lifetime = std::weak_ptr<void>(m_lifetime), screen] {
        if (!lifetime.expired() && AnotherApplicationIsActive(screen)) {
          m_rule.OnAnotherApplicationActivated();
        }
      });
    }
    return;
  }
  g_signal_connect_data(toplevel, "notify::is-active", G_CALLBACK(&CPopUpEvents::OnActiveChanged),
                        new CWatched{this, m_lifetime, &window}, &CPopUpEvents::FreeWatched,
                        static_cast<GConnectFlags>(0));
}

gboolean CPopUpEvents::OnButtonPress(GtkWidget*, GdkEventButton*, gpointer watched) {
  const auto* data = static_cast<const CWatched*>(watched);
  if (!data->m_lifetime.expired()) {
    data->m_events->m_rule.OnClickInto(*data->m_window);
  }
  return FALSE;  // the page gets the click
}

void CPopUpEvents::OnActiveChanged(GObject* toplevel, GParamSpec*, gpointer watched) {
  // Without a window manager that reports the active window: the focus leaving our windows for
  // good is the switch. Which window has it is known once the focus events of the change have
  // all been handled; they are pending at default priority, so the check runs after them.
  if (gtk_window_is_active(GTK_WINDOW(toplevel))) {
    return;
  }
  const auto* data = static_cast<const CWatched*>(watched);
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer check) {
        const auto* pending = static_cast<const CWatched*>(check);
        if (!pending->m_lifetime.expired() && !AnyWindowOfOursActive()) {
          pending->m_events->m_rule.OnAnotherApplicationActivated();
        }
        return G_SOURCE_REMOVE;
      },
      new CWatched{data->m_events, data->m_lifetime, nullptr},
      [](gpointer check) { delete static_cast<CWatched*>(check); });
}

void CPopUpEvents::FreeWatched(gpointer watched, GClosure*) {
  delete static_cast<CWatched*>(watched);
}
