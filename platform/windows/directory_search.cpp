#include "platform/directory_search.h"

#include <windows.h>

#include "platform/file_system.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/utf16_text.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// The open search, closed when it goes.
class CSearch {
 public:
  explicit CSearch(HANDLE search) : m_search(search) {}
  ~CSearch() { sys::FindClose(m_search); }
  CSearch(const CSearch&) = delete;
  CSearch& operator=(const CSearch&) = delete;
  HANDLE Get() const { return m_search; }

 private:
  HANDLE m_search;
};

}  // namespace

CResult<CDirectoryListing> ListDirectory(const std::string& folder) {
  const std::string osFolder = ToOsPath(folder);
  const std::string pattern =
      osFolder.empty() ? std::string("*") : WithTrailingSeparator(osFolder) + "*";
  CDirectoryListing listing;
  WIN32_FIND_DATAW found{};
  const auto widePattern = WidePath(pattern, "FindFirstFileExW");
  if (!widePattern) {
    return widePattern.error();
  }
  HANDLE search = sys::FindFirstFileExW(widePattern->c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder without entries at all (a drive's root has no "." or ".."); a missing folder
    // says the path is not found.
    if (error == ERROR_FILE_NOT_FOUND) {
      listing.Sort();
      return listing;
    }
    return Win32Error(error, "FindFirstFileExW", osFolder);
  }
  CSearch open(search);
  do {
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Windows keeps the archive attribute itself: the entry carries it or not.
    listing.Add(Utf16ToUtf8(found.cFileName), isFolder,
                (found.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0);
  } while (sys::FindNextFileW(search, &found));
  if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
    return Win32Error(error, "FindNextFileW", osFolder);
  }
  listing.Sort();
  return listing;
}

}  // namespace platform
