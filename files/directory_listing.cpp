#include "files/directory_listing.h"

#include "files/paths.h"
#include "platform/directory_search.h"

namespace {

bool IsListed(const platform::CDirectoryListing::CEntry& entry, std::string_view name,
              std::int32_t mode) {
  const bool dotName = !name.empty() && name[0] == '.';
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
  auto listing = platform::ListDirectory(FolderWithSeparator(host, folder));
  std::string result;
  if (!listing) {
    return result;
  }
  // Measured first, so that the answer is built once in a block of its final size.
  std::size_t size = 0;
  for (const auto& entry : listing->Entries()) {
    if (IsListed(entry, listing->Name(entry), mode)) {
      size += entry.m_nameLength + 1;
    }
  }
  result.reserve(size);
  for (const auto& entry : listing->Entries()) {
    std::string_view name = listing->Name(entry);
    if (IsListed(entry, name, mode)) {
      result += name;
      result += '\n';
    }
  }
  return result;
}
