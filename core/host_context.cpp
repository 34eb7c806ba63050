#include "core/host_context.h"

#include <cstdio>

#include "platform/file_system.h"

std::string FolderOfProgramFile(const std::string& programPath) {
  std::size_t slash = programPath.rfind('/');
  return slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
}

std::string FormatLogFileName(const platform::CLocalTime& time) {
  char name[64];
  std::snprintf(name, sizeof name, "%i%02i%02i%02i%02i%02i.log", time.m_year, time.m_month,
                time.m_day, time.m_hour, time.m_minute, time.m_second);
  return name;
}

CHostContext::CHostContext(IMessageTarget* owner)
    : CHostContext(owner, FolderOfProgramFile(platform::ProgramFilePath())) {}

CHostContext::CHostContext(IMessageTarget* owner, std::string appDir)
    : m_appDir(std::move(appDir)), m_owner(owner) {
  if (!m_appDir.empty()) {
    m_appDir = platform::WithTrailingSeparator(std::move(m_appDir));
  }
  m_interfaceDir = m_appDir + "interface/";
  if (!platform::PathExists(m_interfaceDir)) {
    static_cast<void>(platform::CreateFolder(m_interfaceDir));
    if (!platform::PathExists(m_interfaceDir)) {
      m_interfaceDir.clear();
    }
  }
  m_rootDir = m_appDir;
  m_logFileName = FormatLogFileName(platform::LocalTimeNow());
  m_logDir = m_appDir + "Log/";
  // A log folder that cannot be made is not recorded: the log then simply cannot be written.
  if (!platform::PathExists(m_logDir)) {
    static_cast<void>(platform::CreateFolder(m_logDir));
  }
}
