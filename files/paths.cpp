#include "files/paths.h"

std::string JoinToRoot(const CHostContext& host, const std::string& name) {
  return host.m_rootDir + name;
}

std::string FolderWithSeparator(const CHostContext& host, const std::string& folder) {
  std::string result = folder.empty() ? host.m_rootDir : folder;
  if (result.empty() || result.back() != '/') {
    result += '/';
  }
  return result;
}
