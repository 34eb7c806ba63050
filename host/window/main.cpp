// The control center: one window whose whole user interface is the page content.htm of the
// interface folder, with the script bridge as the page's window.external.
#include <gtk/gtk.h>

#include <cstdio>

#include "host/window/kestrane_dlg.h"

int main() {
  // The command line is the page's (system_getCmdLine), not the toolkit's: GTK gets none.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "kestrane: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n");
    return 1;
  }
  {
    CKestraneDlg window;
    window.RunModal();
  }
  return 0;
}
