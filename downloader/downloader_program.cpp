#include "downloader/downloader_program.h"

#include <cstdio>
#include <cstdlib>

#include "common/program_folder.h"
#include "downloader/download_sequencer.h"
#include "platform/code_page.h"
#include "platform/instance_checker.h"

int RunDownloaderProgram(CDownloaderProgramSetup setup) {
  std::vector<std::string>& arguments = setup.m_arguments;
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
      arguments[0] = platform::AnsiToUtf8(programFolder.m_folder) + setup.m_programName;
    }
  }

  platform::CInstanceChecker checker("Downloader");
  // Without the guard two runs could write one target at once: fail closed.
  if (auto locked = checker.Lock(); !locked) {
    std::fprintf(stderr, "downloader: cannot start: %s: %s\n", setup.m_guardNeeds.c_str(),
                 locked.error().Describe().c_str());
    return 1;
  }
  if (checker.IsAnotherInstanceRunning()) {
    checker.ActivateRunningInstance();
    return 0;
  }
  std::unique_ptr<IProgressWindow> window = setup.m_openWindow();
  if (!window) {
    return 1;
  }
  CDownloadSequencer sequencer(*window);
  window->m_onStop = [&] { sequencer.OnStop(); };
  window->m_onClosed = [&] { sequencer.OnWindowDestroyed(); };
  if (PostDownloadMessage poster = window->MessagePoster()) {
    sequencer.PostThrough(std::move(poster));
    window->m_onMessage = [&](DownloadMessage message, std::int64_t lParam) {
      sequencer.OnMessage(message, lParam);
    };
  }
  window->RunModal([&] {
    // A guard that cannot register leaves this run unregistered, nothing more.
    static_cast<void>(checker.RegisterInstance([&] { window->Raise(); }));
    sequencer.Initialise(arguments);
  });
  // The run is over. A download still running (the user closed the window) ends with the
  // process, without waiting for it; its partial file is resumed by the next run.
  std::_Exit(0);
}
