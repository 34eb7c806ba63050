#include "host/window/frame_hints.h"

void AskForFrameWithoutMinimiseOrMaximise(GtkWidget* window, FrameSizing sizing) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU;
  int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
  if (sizing == FrameSizing::Resizable) {
    decorations |= GDK_DECOR_RESIZEH;
    functions |= GDK_FUNC_RESIZE;
  }
  gdk_window_set_decorations(gdkWindow, static_cast<GdkWMDecoration>(decorations));
  gdk_window_set_functions(gdkWindow, static_cast<GdkWMFunction>(functions));
}
