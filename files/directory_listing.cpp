#include "files/directory_listing.h"

#include "files/paths.h"
#include "platform/directory_search.h"

namespace {

using platform::CDirectoryListing;

bool IsListed(const CDirectoryListing::CEntry& entry, std::int32_t mode) {
  switch (mode) {
    case 0:
      return !CDirectoryListing::IsDotName(entry);
    case 1:
      return !CDirectoryListing::IsDotName(entry) && entry.m_isFolder;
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
    if (IsListed(entry, mode)) {
      size += entry.m_nameLength + 1;
    }
  }
  result.resize(size + CDirectoryListing::kCopySlack);
  char* out = result.data();
  for (const auto& entry : listing->Entries()) {
    if (IsListed(entry, mode)) {
      listing->CopyName(entry, out);
      out += entry.m_nameLength;
      *out++ = '\n';
    }
  }
  result.resize(size);
  return result;
}
