#pragma once

#include <cstdint>
#include <string>

#include "downloader/download_run.h"
#include "platform/result.h"

enum class ReportStatus { Loading, Done, Error };

// The six lines of a report in windows-1251, "\n" after each. `updateTime` is printed as a
// signed 32-bit number; the counts are KiB.
std::string FormatTaskReport(const DownloadRun& run, ReportStatus status, std::int64_t loaded,
                             std::int64_t total, std::int32_t updateTime);

// Rewrites the report at `run.m_reportPath` in UTF-8, stamped with the current time. The cause
// when it cannot be written (no path yet, missing folder, no rights, a full disk); a LOADING or
// ERROR report that fails is skipped and the run goes on, while the task file stays until its
// DONE report is written.
platform::CResult<void> WriteTaskReport(const DownloadRun& run, ReportStatus status,
                                        std::int64_t loaded, std::int64_t total);
