#pragma once

#include <string>

#include "core/host_context.h"

// The run's log: one file per run, m_logDir + m_logFileName, in windows-1251.

// The longest text of one entry; longer texts are cut to it.
inline constexpr std::size_t kLogTextLimit = 2047;

// Appends one entry, "hh:mm:ss", a tab, the text and CR LF, opening and closing the file for it.
// A line feed inside the text is written as CR LF, as the target platform's text mode writes it.
// Any failure drops the entry silently.
void WriteLog(const CHostContext& host, const std::string& text);
