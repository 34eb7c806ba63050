#include "platform/private_folder.h"

// windows.h first: the other system headers build on it.
// clang-format off
// windows.h first: the other system headers build on it.
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on
// clang-format on

#include <cerrno>

#include "platform/random_token.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/utf16_text.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

// Only the folder's owner may reach it, whatever the folder above it allows: a protected list
// with one entry, full access for the owner.
constexpr const wchar_t* kOwnerOnly = L"D:P(A;OICI;FA;;;OW)";

// The user's local application data folder (%LOCALAPPDATA%, which Windows keeps private to the
// user), ending in "\"; "" when it is not set.
std::string LocalApplicationData() {
  const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size == 0) {
    return {};
  }
  std::wstring folder(size, L'\0');
  folder.resize(GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), size));
  if (folder.empty()) {
    return {};
  }
  return Utf16ToUtf8(folder) + (folder.back() == L'\\' ? "" : "\\");
}

// Makes the folder `osPath` for this user alone; false with GetLastError when it cannot.
bool CreateOwnerOnlyFolder(const std::string& osPath) {
  const auto widePath = WidePath(osPath, "CreateDirectoryW");
  if (!widePath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          kOwnerOnly, SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr)) {
    return false;
  }
  const BOOL made = sys::CreateDirectoryW(widePath->c_str(), &security);
  const DWORD error = GetLastError();
  LocalFree(security.lpSecurityDescriptor);
  SetLastError(error);
  return made != FALSE;
}

}  // namespace

CResult<std::string> UserRuntimeFolder() {
  const std::string data = LocalApplicationData();
  if (data.empty()) {
    return CError::System(ENOENT, "find the local application data folder");
  }
  const std::string folder = data + "kestrane";
  if (!CreateOwnerOnlyFolder(folder) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return LastError("CreateDirectoryW", folder);
  }
  // A link planted under our name is not our folder. Made above, so not too long.
  const DWORD attributes = sys::GetFileAttributesW(WidePath(folder, "GetFileAttributesW")->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return LastError("GetFileAttributesW", folder);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return CError::System(EACCES, "use as private folder", folder);
  }
  return folder + "\\";
}

CResult<std::string> CreatePrivateFolder(const std::string& prefix) {
  auto runtime = UserRuntimeFolder();
  if (!runtime) {
    return runtime;
  }
  for (int attempt = 0;; ++attempt) {
    auto random = RandomHex(6);
    if (!random) {
      return random.error();
    }
    const std::string folder = *runtime + prefix + "-" + *random;
    if (CreateOwnerOnlyFolder(folder)) {
      return folder + "\\";
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 15) {
      return LastError("CreateDirectoryW", folder);
    }
  }
}

void RemoveSocketAndFolder(const std::string& socketPath, const std::string& folder) {
  if (const auto wideSocket = WidePath(socketPath, "DeleteFileW")) {
    sys::DeleteFileW(wideSocket->c_str());
  }
  if (const auto wideFolder = WidePath(folder, "RemoveDirectoryW")) {
    sys::RemoveDirectoryW(wideFolder->c_str());
  }
}

}  // namespace platform
