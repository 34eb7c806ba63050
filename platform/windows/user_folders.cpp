#include "platform/user_folders.h"

// windows.h first: the other system headers build on it.
// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/file_system.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/utf16_text.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// A handle of a token, closed when it goes: no file's, so not through sys::.
struct CTokenCloser {
  void operator()(HANDLE token) const { CloseHandle(token); }
};
using CToken = std::unique_ptr<void, CTokenCloser>;

// Memory the security calls hand over, freed with LocalFree.
struct CLocalFreer {
  void operator()(void* block) const { LocalFree(block); }
};
using CSecurityDescriptor = std::unique_ptr<void, CLocalFreer>;

// This process's token as a thread impersonating it would have it: AccessCheck takes no other.
CToken ImpersonationToken() {
  HANDLE process = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process)) {
    return nullptr;
  }
  CToken own(process);
  HANDLE duplicate = nullptr;
  if (!DuplicateToken(process, SecurityImpersonation, &duplicate)) {
    return nullptr;
  }
  return CToken(duplicate);
}

// The user of this process, in `buffer`.
PSID ProcessUser(HANDLE token, std::vector<char>& buffer) {
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.resize(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    return nullptr;
  }
  return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
}

// True when the rights `wanted` on the folder `osPath` are this process's.
bool Grants(const std::string& osPath, DWORD wanted) {
  const SECURITY_INFORMATION parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const auto widePath = WidePath(osPath, "GetNamedSecurityInfoW");
  if (!widePath || GetNamedSecurityInfoW(widePath->c_str(), SE_FILE_OBJECT, parts, nullptr, nullptr,
                                         nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  CSecurityDescriptor held(descriptor);
  CToken token = ImpersonationToken();
  if (!token) {
    return false;
  }
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  MapGenericMask(&wanted, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  return AccessCheck(descriptor, token.get(), wanted, &mapping, &privileges, &privilegesSize,
                     &granted, &allowed) &&
         allowed;
}

// True when the volume of `osPath` takes no writes at all.
bool OnReadOnlyVolume(const std::string& osPath) {
  std::wstring root(MAX_PATH + 1, L'\0');
  DWORD flags = 0;
  const auto widePath = WidePath(osPath, "GetVolumePathNameW");
  return widePath &&
         GetVolumePathNameW(widePath->c_str(), root.data(), static_cast<DWORD>(root.size())) &&
         GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_READ_ONLY_VOLUME) != 0;
}

// Where the levels below the root of the absolute `osPath` start: past "X:\" or past
// "\\server\share\"; npos for a path that is not absolute.
std::size_t FirstLevel(const std::string& osPath) {
  if (osPath.size() >= 3 && osPath[1] == ':' && osPath[2] == '\\') {
    return 3;
  }
  if (osPath.starts_with("\\\\")) {
    const std::size_t share = osPath.find('\\', 2);
    const std::size_t levels = share == std::string::npos ? share : osPath.find('\\', share + 1);
    return levels == std::string::npos ? levels : levels + 1;
  }
  return std::string::npos;
}

// True when the folder `osPath` is owned by this process's user, or by the administrators when
// this process is one of them (Windows gives them what an elevated process makes).
bool OwnedByThisUser(const std::string& osPath) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const auto widePath = WidePath(osPath, "GetNamedSecurityInfoW");
  if (!widePath ||
      GetNamedSecurityInfoW(widePath->c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  CSecurityDescriptor held(descriptor);
  CToken token = ImpersonationToken();
  std::vector<char> buffer;
  const PSID user = token ? ProcessUser(token.get(), buffer) : nullptr;
  if (user != nullptr && EqualSid(owner, user)) {
    return true;
  }
  BOOL member = FALSE;
  return token && CheckTokenMembership(token.get(), owner, &member) && member &&
         IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
}

}  // namespace

std::string UserDataFolder() {
  const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size == 0) {
    return {};
  }
  std::wstring folder(size, L'\0');
  folder.resize(GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), size));
  const std::string ansi = Utf16ToAnsi(folder);
  if (FirstLevel(ToOsPath(ansi)) == std::string::npos) {
    return {};
  }
  return WithTrailingSeparator(ansi);
}

bool CanCreateEntriesIn(const std::string& folder) {
  const std::string osPath = ToOsPath(folder);
  return IsFolder(folder) && !OnReadOnlyVolume(osPath) &&
         Grants(osPath, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE);
}

CResult<void> MakeUserFolder(const std::string& folder) {
  std::string osPath = ToOsPath(folder);
  while (!osPath.empty() && osPath.back() == '\\') {
    osPath.pop_back();
  }
  const std::size_t first = FirstLevel(osPath + "\\");
  if (first == std::string::npos || first > osPath.size()) {
    return CError::System(EINVAL, "CreateDirectoryW", osPath);
  }
  // Every level is a beginning of the whole path, and no longer than it.
  const auto widePath = WidePath(osPath, "CreateDirectoryW");
  if (!widePath) {
    return widePath.error();
  }
  // Each level from the top: one that exists is kept as it is; a missing one gets the security
  // of the folder above it, which in the user's profile is the user's alone.
  for (std::size_t separator = osPath.find('\\', first);;
       separator = osPath.find('\\', separator + 1)) {
    const std::string level = osPath.substr(0, separator);
    if (!sys::CreateDirectoryW(WidePath(level, "CreateDirectoryW")->c_str()) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return LastError("CreateDirectoryW", level);
    }
    if (separator == std::string::npos) {
      break;
    }
  }
  const DWORD attributes = sys::GetFileAttributesW(widePath->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return LastError("GetFileAttributesW", osPath);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return CError::System(ENOTDIR, "GetFileAttributesW", osPath);
  }
  // Not a call's failure but the rule's: another user could change what the programs keep here.
  if (!OwnedByThisUser(osPath)) {
    return CError::System(EPERM, "GetNamedSecurityInfoW", osPath);
  }
  return {};
}

}  // namespace platform
