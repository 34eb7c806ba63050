#include "files/simple_operations.h"

#include "files/paths.h"
#include "platform/file_system.h"

std::string FsSetRoot(CHostContext& host, const std::string& path) {
  host.m_rootDir = path.empty() ? host.m_appDir : path;
  return host.m_rootDir;
}

platform::CResult<void> FsCreate(const CHostContext& host, const std::string& name) {
  return platform::CreateFolder(JoinToRoot(host, name));
}

bool FsFileExist(const std::string& path) {
  return platform::PathExists(path);
}

platform::CResult<void> FsDel(const std::string& path) {
  return platform::DeleteFile(path);
}

platform::CResult<void> FsMove(const std::string& source, const std::string& target) {
  return platform::MoveFileReplacing(source, target);
}
