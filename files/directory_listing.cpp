#include "files/directory_listing.h"

#include "files/paths.h"
#include "platform/directory_search.h"

namespace {

bool IsListed(const platform::CDirectoryEntry& entry, std::int32_t mode) {
  const bool dotName = !entry.m_name.empty() && entry.m_name[0] == '.';
  switch (mode) {
    case 0:
      return !dotName;
    case 1:
      return !dotName && entry.m_isFolder;
    case 2:
      return entry.m_hasArchiveAttribute;
    default:
      return false;
  }
}

}  // namespace

std::string FsList(const CHostContext& host, const std::string& folder, std::int32_t mode) {
  if (mode < 0 || mode > 2) {
    return {};
  }
  auto entries = platform::SearchDirectory(FolderWithSeparator(host, folder), "*.*");
  std::string result;
  if (!entries) {
    return result;
  }
  for (const auto& entry : *entries) {
    if (IsListed(entry, mode)) {
      result += entry.m_name;
      result += '\n';
    }
  }
  return result;
}
