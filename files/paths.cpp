#include "files/paths.h"

#include "platform/file_system.h"

std::string JoinToRoot(const CHostContext& host, const std::string& name) {
  return host.m_rootDir + name;
}

std::string FolderWithSeparator(const CHostContext& host, const std::string& folder) {
  return platform::WithTrailingSeparator(folder.empty() ? host.m_rootDir : folder);
}
