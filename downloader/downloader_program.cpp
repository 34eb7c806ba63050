#include "downloader/downloader_program.h"

#include <cstdio>
#include <cstdlib>

#include "common/program_folder.h"
#include "downloader/download_sequencer.h"
#include "downloader/single_instance.h"
#include "platform/code_page.h"
#include "platform/instance_checker.h"
#include "platform/main_loop_sources.h"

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
  switch (CheckSingleInstance(checker, setup.m_guardNeeds)) {
    case StartVerdict::Refused:
      return 1;
    case StartVerdict::HandedOver:
      return 0;
    case StartVerdict::Run:
      break;
  }
  std::unique_ptr<IProgressWindow> window = setup.m_openWindow();
  if (!window) {
    return 1;
  }
  CDownloadSequencer sequencer(*window);
  window->m_onStop = [&] { sequencer.OnStop(); };
  window->m_onClosed = [&] { sequencer.OnWindowDestroyed(); };
  // The end of the user's session, from the window (Windows) or as a request to end the process
  // (SIGTERM on Linux, Ctrl+C, a closed terminal): the run ends as a stop ends it.
  window->m_onSessionEnd = [&] { sequencer.OnSessionEnd(); };
  const auto endRequests = platform::WatchForEndRequests([&] { sequencer.OnSessionEnd(); });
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
