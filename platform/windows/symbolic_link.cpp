#include "platform/symbolic_link.h"

// windows.h first: the other system headers build on it.
// clang-format off
#include <windows.h>
#include <winioctl.h>
// clang-format on

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "platform/random_token.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/utf16_text.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// The head of a symbolic link's reparse data (the SDK keeps it in the driver kit's headers).
struct CSymbolicLinkData {
  ULONG m_tag;
  USHORT m_dataLength;
  USHORT m_reserved;
  USHORT m_substituteOffset;
  USHORT m_substituteLength;
  USHORT m_printOffset;
  USHORT m_printLength;
  ULONG m_flags;
  // The names follow, in UTF-16.
};

// The text of the symbolic link at `osPath`: the target as it was given when the link was made.
CResult<std::string> LinkText(const std::string& osPath) {
  const auto widePath = WidePath(osPath, "CreateFileW");
  if (!widePath) {
    return widePath.error();
  }
  HANDLE link =
      sys::CreateFileW(widePath->c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  if (link == INVALID_HANDLE_VALUE) {
    return LastError("CreateFileW", osPath);
  }
  std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  const BOOL read = sys::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                         static_cast<DWORD>(data.size()), &size);
  CError cause = read ? CError{} : LastError("DeviceIoControl", osPath);
  sys::CloseHandle(link);
  if (!read) {
    return cause;
  }
  CSymbolicLinkData head{};
  if (size < sizeof head) {
    return CError::System(EINVAL, "DeviceIoControl", osPath);
  }
  std::memcpy(&head, data.data(), sizeof head);
  const std::size_t names = sizeof head;
  if (head.m_tag != IO_REPARSE_TAG_SYMLINK ||
      names + head.m_printOffset + head.m_printLength > size) {
    return CError::System(EINVAL, "DeviceIoControl", osPath);
  }
  std::wstring text(head.m_printLength / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data.data() + names + head.m_printOffset, head.m_printLength);
  return Utf16ToUtf8(text);
}

// Makes the link `osLink` to `osTarget`, a folder's link for a folder. Windows asks for a
// privilege, or developer mode, to make one.
CResult<void> MakeLink(const std::string& osLink, const std::string& osTarget, bool folder) {
  const DWORD flags =
      (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  const auto wideLink = WidePath(osLink, "CreateSymbolicLinkW");
  if (!wideLink) {
    return wideLink.error();
  }
  if (!sys::CreateSymbolicLinkW(wideLink->c_str(), Utf8ToUtf16(osTarget).c_str(), flags)) {
    return LastError("CreateSymbolicLinkW", osLink);
  }
  // Wine's reports success and makes nothing: a link that is not there is not made.
  const DWORD made = sys::GetFileAttributesW(wideLink->c_str());
  if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    CError cause = CError::System(ENOTSUP, "CreateSymbolicLinkW", osLink);
    cause.m_detail = "the system made no symbolic link";
    return cause;
  }
  return {};
}

// Removes the link `wideLink`, a folder's link or a file's.
void RemoveLink(const std::wstring& wideLink, bool folder) {
  folder ? sys::RemoveDirectoryW(wideLink.c_str()) : sys::DeleteFileW(wideLink.c_str());
}

}  // namespace

CResult<LinkPlace> PointLinkAt(const std::string& link, const std::string& target) {
  const std::string osLink = ToOsPath(link);
  const std::string osTarget = ToOsPath(target);
  const auto widePaths = WidePath(osLink, "GetFileAttributesW");
  const auto wideTarget = WidePath(osTarget, "GetFileAttributesW");
  if (!widePaths || !wideTarget) {
    return widePaths ? wideTarget.error() : widePaths.error();
  }
  const std::wstring& wideLink = *widePaths;
  const DWORD targetAttributes = sys::GetFileAttributesW(wideTarget->c_str());
  const bool targetFolder = targetAttributes != INVALID_FILE_ATTRIBUTES &&
                            (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const DWORD attributes = sys::GetFileAttributesW(wideLink.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const CError cause = LastError("GetFileAttributesW", osLink);
    if (cause != CError::System(ENOENT)) {
      return cause;
    }
    if (auto made = MakeLink(osLink, osTarget, targetFolder); !made) {
      return made.error();
    }
    return LinkPlace::Missing;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return LinkPlace::NotALink;
  }
  auto text = LinkText(osLink);
  if (!text) {
    // Another kind of reparse point (a junction, a cloud file) is not ours to replace.
    return text.error() == CError::System(EINVAL) ? CResult<LinkPlace>(LinkPlace::NotALink)
                                                  : CResult<LinkPlace>(text.error());
  }
  if (*text == osTarget) {
    return LinkPlace::Current;
  }
  // A new link under a name of its own, then renamed over the old one. A folder's link is a
  // folder to the system, which renames nothing over a folder: that one is removed first, and
  // for that moment the name is missing.
  auto random = RandomHex(6);
  if (!random) {
    return random.error();
  }
  const std::string spare = osLink + ".new-" + *random;
  if (auto made = MakeLink(spare, osTarget, targetFolder); !made) {
    return made.error();
  }
  // Made above, so not too long.
  const std::wstring wideSpare = *WidePath(spare, "MoveFileExW");
  if (!sys::MoveFileExW(wideSpare.c_str(), wideLink.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const bool folderLink = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!folderLink || !sys::RemoveDirectoryW(wideLink.c_str()) ||
        !sys::MoveFileExW(wideSpare.c_str(), wideLink.c_str(), 0)) {
      CError cause = LastError("MoveFileExW", spare);
      RemoveLink(wideSpare, targetFolder);
      return cause;
    }
  }
  return LinkPlace::Stale;
}

}  // namespace platform
