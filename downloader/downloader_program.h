#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "downloader/progress_window.h"

// What differs between the systems around the one run of the program.
struct CDownloaderProgramSetup {
  // The program's arguments as the system hands them over (UTF-8), its path as written first.
  std::vector<std::string> m_arguments;
  // The program file's name, which the per-user program folder links to.
  std::string m_programName;
  // What the single-instance guard needs, for the line of a start it refuses.
  std::string m_guardNeeds;
  // Connects to the display and makes the window; nullptr when there is no display.
  std::function<std::unique_ptr<IProgressWindow>()> m_openWindow;
};

// The downloader from its start to its end: the program folder, the single-instance guard (a
// later start raises the running window and ends), then the run inside the window's modal run.
// Returns the exit status of a run that did not start; a run that started ends the process
// there, without waiting for a download still running (the next run resumes it).
int RunDownloaderProgram(CDownloaderProgramSetup setup);
