// The control center on Windows: one window whose whole user interface is the page content.htm
// of the interface folder, shown by the system's WebBrowser control, with the script bridge as
// the page's window.external.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <ole2.h>

#include "host/bridge/program_arguments.h"
#include "host/window/win32/browser_emulation.h"
#include "host/window/win32/kestrane_dlg.h"
#include "host/window/win32/web_browser_control.h"
#include "platform/message_loop.h"
#include "platform/program_start.h"

int main(int argc, char** argv) {
  // The process's UTF-16 command line split by the system's rules (CommandLineToArgvW).
  RecordProgramArguments(platform::ProgramArguments(argc, argv));
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // The browser, drag and drop and the shell's pickers need the thread in a single-threaded
  // apartment with OLE.
  if (FAILED(OleInitialize(nullptr))) {
    return 1;
  }
  SetBrowserEmulationForThisProgram();
  bool ran = false;
  {
    CKestraneDlg window({}, CWindowKit{.m_makeBrowser = &CreateWebBrowserControl});
    ran = window.RunModal();
  }
  // The windows that went with the main window close their browsers from the main loop.
  platform::PumpMessages();
  OleUninitialize();
  return ran ? 0 : 1;
}
