// The downloader: fetches what the task files of its folder name, one after another, inside the
// modal run of its progress window. One instance at a time.
#include <memory>
#include <string>
#include <vector>

#include "downloader/downloader_program.h"
#include "downloader/gtk/downloader_dlg.h"

int main(int argc, char** argv) {
  return RunDownloaderProgram({
      // Taken before the toolkit sees them: the command line is the program's alone.
      .m_arguments = std::vector<std::string>(argv, argv + argc),
      .m_programName = "downloader",
      .m_guardNeeds = "no private folder for the single-instance lock (XDG_RUNTIME_DIR of this "
                      "user with mode 0700, or XDG_CACHE_HOME or HOME/.cache that only this user "
                      "can write)",
      .m_openWindow = []() -> std::unique_ptr<IProgressWindow> {
        if (!CDownloaderDlg::InitToolkit()) {
          return nullptr;
        }
        return std::make_unique<CDownloaderDlg>();
      },
  });
}
