#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "host/window/pop_up_rule.h"

// Where the pop-up rule's events come from. A click into a window's page is the view's button
// press. A switch to another application is, where an X11 window manager keeps
// _NET_ACTIVE_WINDOW, that property changing to a window of another process; elsewhere (no
// window manager, Wayland) the focus leaving every window of ours for good. Reading the window
// manager avoids guessing from our own focus changes: when a pop-up hides, the focus leaves us
// for a moment before the window manager hands it to the opener.
//
// Owned by the main window together with the rule; every window of the program is handed to
// Watch once it has been made. Handlers that outlive this object do nothing.
class CPopUpEvents {
 public:
  explicit CPopUpEvents(IChainedWindow& mainWindow) : m_rule(mainWindow) {}
  CPopUpEvents(const CPopUpEvents&) = delete;
  CPopUpEvents& operator=(const CPopUpEvents&) = delete;

  // Reports the events of `window`, whose GTK window is `toplevel` and whose page is shown in
  // `view`, as long as both exist. The page still gets its clicks.
  void Watch(IChainedWindow& window, GtkWidget* toplevel, GtkWidget* view);

 private:
  struct CWatched;
  static gboolean OnButtonPress(GtkWidget*, GdkEventButton*, gpointer watched);
  static void OnActiveChanged(GObject* toplevel, GParamSpec*, gpointer watched);
  static void FreeWatched(gpointer watched, GClosure*);

  CPopUpRule m_rule;
  bool m_watchingWindowManager = false;
  std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
