#pragma once

#include <string>
#include <vector>

#include "downloader/download_run.h"

// Sets m_taskFolder and m_startFrom from the program's arguments (UTF-8, as the system hands
// them over): `arguments[0]` is the program path exactly as it was written.
void ReadCommandLine(const std::vector<std::string>& arguments, DownloadRun& run);
