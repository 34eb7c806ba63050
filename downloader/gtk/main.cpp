// The downloader: fetches what the task files of its folder name, one after another, inside the
// modal run of its progress window. One instance at a time.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/program_folder.h"
#include "downloader/download_sequencer.h"
#include "downloader/gtk/downloader_dlg.h"
#include "downloader/single_instance.h"
#include "platform/code_page.h"

int main(int argc, char** argv) {
  // Taken before the toolkit sees them: the command line is the program's alone.
  std::vector<std::string> arguments(argv, argv + argc);
  // The default task folder is orders/ beside the program as its path was written; when that
  // folder is read-only (an install), the per-user program folder stands in for it, as it does
  // for kestrane. A bare name found on PATH still means the current folder.
  if (!arguments.empty()) {
    const std::string written = FolderOfProgramFile(platform::Utf8ToAnsi(arguments[0]));
    const CProgramFolder programFolder = ChooseProgramFolder(written);
    if (!programFolder.m_warning.empty()) {
      std::fprintf(stderr, "downloader: %s\n",
                   platform::AnsiToUtf8(programFolder.m_warning).c_str());
    }
    if (programFolder.m_folder != written) {
      arguments[0] = platform::AnsiToUtf8(programFolder.m_folder) + "downloader";
    }
  }

  platform::CInstanceChecker checker("Downloader");
  switch (CheckSingleInstance(checker)) {
    case StartVerdict::Refused:
      return 1;
    case StartVerdict::HandedOver:
      return 0;
    case StartVerdict::Run:
      break;
  }
  if (!CDownloaderDlg::InitToolkit()) {
    return 1;
  }
  CDownloaderDlg window;
  CDownloadSequencer sequencer(window);
  window.m_onStop = [&] { sequencer.OnStop(); };
  window.m_onClosed = [&] { sequencer.OnWindowDestroyed(); };
  window.RunModal([&] {
    // A socket that cannot be set up leaves this run unregistered, nothing more.
    static_cast<void>(checker.RegisterInstance([&] { window.Raise(); }));
    sequencer.Initialise(arguments);
  });
  // The run is over. A download still running (the user closed the window) ends with the
  // process, without waiting for it; its partial file is resumed by the next run.
  std::_Exit(0);
}
