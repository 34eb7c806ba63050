// The control center: one window whose whole user interface is the page content.htm of the
// interface folder, with the script bridge as the page's window.external.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/program_folder.h"
#include "host/bridge/program_arguments.h"
#include "host/window/kestrane_dlg.h"
#include "host/window/web_sandbox.h"
#include "platform/code_page.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  // GTK takes its own options (--display, --name, ...); what is left after the program is the
  // page's command line (system_getCmdLine). GTK stops at "--", which the page then sees too.
  const bool display = gtk_init_check(&argc, &argv);
  RecordProgramArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!display) {
    std::fprintf(stderr, "kestrane: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n");
    return 1;
  }
  // The executable's folder, or the per-user folder when that one is read-only (an install).
  const CProgramFolder programFolder =
      ChooseProgramFolder(FolderOfProgramFile(platform::ProgramFilePath()));
  if (!programFolder.m_warning.empty()) {
    std::fprintf(stderr, "kestrane: %s\n", platform::AnsiToUtf8(programFolder.m_warning).c_str());
  }
  // An installed control center works in its per-user folder, as a program started from its
  // shortcut does in its own folder: relative paths of its pages, and a downloader they start by
  // its bare name (which looks in orders/ of the current folder), land there and not in
  // whatever folder the desktop started it in. A portable folder keeps the current folder given.
  if (programFolder.m_perUser) {
    static_cast<void>(platform::SetCurrentFolder(programFolder.m_folder));
  }
  // Made before the window, so that it cleans up after the window's web processes.
  const CWebSandboxFolders sandboxFolders;
  CKestraneDlg window(programFolder.m_folder);
  return window.RunModal() ? 0 : 1;
}
