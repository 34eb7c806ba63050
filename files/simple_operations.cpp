#include "files/simple_operations.h"

#include "files/paths.h"
#include "platform/file_system.h"

std::string FsSetRoot(CHostContext& host, const std::string& path) {
  host.m_rootDir = path.empty() ? host.m_appDir : path;
  return host.m_rootDir;
}

std::int32_t FsCreate(const CHostContext& host, const std::string& name) {
  return platform::CreateFolder(JoinToRoot(host, name)) ? 1 : 0;
}

std::int32_t FsFileExist(const std::string& path) {
  return platform::PathExists(path) ? 1 : 0;
}

std::int32_t FsDel(const std::string& path) {
  return platform::DeleteFile(path) ? 1 : 0;
}

std::int32_t FsMove(const std::string& source, const std::string& target) {
  return platform::MoveFileReplacing(source, target) ? 1 : 0;
}
