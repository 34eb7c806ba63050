// The control center: one window whose whole user interface is the page content.htm of the
// interface folder, with the script bridge as the page's window.external.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/bridge/program_arguments.h"
#include "host/window/kestrane_dlg.h"

int main(int argc, char** argv) {
  // GTK takes its own options (--display, --name, ...); what is left after the program is the
  // page's command line (system_getCmdLine). GTK stops at "--", which the page then sees too.
  const bool display = gtk_init_check(&argc, &argv);
  RecordProgramArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!display) {
    std::fprintf(stderr, "kestrane: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n");
    return 1;
  }
  {
    CKestraneDlg window;
    window.RunModal();
  }
  return 0;
}
