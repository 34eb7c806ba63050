// The downloader: fetches what the task files of its folder name, one after another, inside the
// modal run of its progress window. One instance at a time.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <memory>

#include "downloader/downloader_program.h"
#include "downloader/win32/downloader_dlg.h"
#include "platform/program_start.h"

int main(int argc, char** argv) {
  // Standard error carries the same bytes as on Linux: no "\r" before each "\n".
  _setmode(_fileno(stderr), _O_BINARY);
  return RunDownloaderProgram({
      // The wide command line split by the system's standard rules: main()'s narrow one has
      // passed through the ANSI code page, which need not be 1251.
      .m_arguments = platform::ProgramCommandLine(argc, argv),
      .m_programName = "downloader.exe",
      .m_guardNeeds = "the single-instance mutex of this session cannot be had",
      .m_openWindow = []() -> std::unique_ptr<IProgressWindow> {
        if (!CDownloaderDlg::InitToolkit()) {
          return nullptr;
        }
        return std::make_unique<CDownloaderDlg>();
      },
  });
}
