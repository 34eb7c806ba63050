#include "files/run_log.h"

#include <cstdio>
#include <string_view>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/narrow_string.h"

void WriteLog(const CHostContext& host, const std::string& text) {
  std::string_view entry = platform::NarrowString(text).substr(0, kLogTextLimit);

  auto file = platform::CFile::OpenForAppending(host.m_logDir + host.m_logFileName);
  if (!file) {
    return;
  }
  platform::CLocalTime now = platform::LocalTimeNow();
  char time[16];
  std::snprintf(time, sizeof time, "%02i:%02i:%02i", now.m_hour, now.m_minute, now.m_second);

  std::string line = time;
  line += '\t';
  for (char c : entry) {
    if (c == '\n') {
      line += '\r';
    }
    line += c;
  }
  line += "\r\n";
  // One write per entry: with O_APPEND a reader never sees half of it interleaved with another.
  static_cast<void>(file->Write(line));
}
