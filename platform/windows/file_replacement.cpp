#include "platform/file_replacement.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/random_token.h"
#include "platform/windows/file_handle.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/utf16_text.h"
#include "platform/windows/wide_path.h"

namespace platform {

namespace {

std::string FolderOf(const std::string& osPath) {
  const std::size_t separator = osPath.find_last_of("\\/");
  if (separator == std::string::npos) {
    return ".";
  }
  return osPath.substr(0, separator + (separator == 0 || osPath[separator - 1] == ':' ? 1 : 0));
}

// A name of ours for a file in `folder` that is short whatever the target's name: a target name
// at the length limit leaves no room for anything built from it.
CResult<std::string> ShortNameIn(const std::string& folder) {
  auto random = RandomHex(6);
  if (!random) {
    return random;
  }
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  return folder + (separated ? "" : "\\") + ".kestrane-" + *random + ".tmp";
}

// The folder for staged content that cannot lie beside its target.
std::string SystemTemporaryFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  folder.resize(length <= MAX_PATH ? length : 0);
  return folder.empty() ? std::string(".") : Utf16ToUtf8(folder);
}

// Marks the open `file` to go when it is closed, or takes the mark back.
bool SetDeleteOnClose(HANDLE file, bool remove) {
  // Its one member is named DeleteFile, which windows.h may have renamed.
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
  return sys::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                         sizeof disposition) != FALSE;
}

struct CStagedFile {
  CFile m_file;
  std::string m_osPath;
};

// A new file in `folder` under a short name. Windows has no unnamed files: the one that is to
// become the target is marked to go when closed until the commit takes the mark back, so that a
// process killed in between leaves nothing behind.
CResult<CStagedFile> CreateStagedFile(const std::string& folder, StagingFile kind,
                                      bool deleteOnClose) {
  for (int attempt = 0;; ++attempt) {
    auto osPath = ShortNameIn(folder);
    if (!osPath) {
      return osPath.error();
    }
    auto named = CFileHandle::OpenOsPath(
        *osPath, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | (deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0));
    if (named) {
      if (kind == StagingFile::UnnamedWhereSupported && !deleteOnClose &&
          !SetDeleteOnClose(CFileHandle::Of(*named), true)) {
        const CError cause = LastError("SetFileInformationByHandle", *osPath);
        named->Close();
        sys::DeleteFileW(WidePath(*osPath, "DeleteFileW")->c_str());  // opened: not too long
        return cause;
      }
      return CStagedFile{std::move(*named), std::move(*osPath)};
    }
    if (named.error() != CError::System(EEXIST) || attempt == 15) {
      return named.error();
    }
  }
}

// Gives the staged file the target's attributes (hidden, system, ...), which the rename would
// otherwise take away; its security is the folder's, as for any new file there.
bool TakeOverAttributes(HANDLE staged, DWORD attributes) {
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if ((attributes & kKept) == 0) {
    return true;  // the attributes of every new file, the archive attribute among them
  }
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = (attributes & kKept) | FILE_ATTRIBUTE_ARCHIVE;
  return sys::SetFileInformationByHandle(staged, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

bool IsPermissionError(const CError& cause) {
  return cause == CError::System(EACCES) || cause == CError::System(EPERM);
}

// The rename of the commit fails this way where another handle holds the target open (also with
// FILE_SHARE_DELETE) or the folder refuses us its entries: the content then goes in place.
bool TargetHeld(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

// `cause` as the failure of a call on the target `osTarget`.
CError OnTarget(CError cause, const std::string& osTarget) {
  cause.m_subject = osTarget;
  return cause;
}

// Copies all of `from` over `to` from the start, cuts `to` there and puts it on disk.
CResult<void> CopyContent(CFile& from, CFile& to, const std::string& osTarget) {
  auto size = from.Size();
  if (!size) {
    return size.error();
  }
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(*size, 1 << 20)));
  for (std::uint64_t at = 0; at < *size;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(*size - at, buffer.size()));
    auto read = from.ReadAt(at, buffer.data(), piece);
    if (!read) {
      return read.error();
    }
    if (*read == 0) {
      return CError::System(EIO, "ReadFile");
    }
    if (auto written = to.WriteAt(at, std::string_view(buffer.data(), *read)); !written) {
      return OnTarget(written.error(), osTarget);
    }
    at += *read;
  }
  if (auto cut = to.Truncate(*size); !cut) {
    return OnTarget(cut.error(), osTarget);
  }
  if (!sys::FlushFileBuffers(CFileHandle::Of(to))) {
    return LastError("FlushFileBuffers", osTarget);
  }
  return {};
}

}  // namespace

void CFileReplacement::CRemover::operator()(std::string* osPath) const {
  // The file may still be open: shared for deleting, it goes once the last handle closes. Its
  // name was made, so it is not too long.
  sys::DeleteFileW(WidePath(*osPath, "DeleteFileW")->c_str());
  delete osPath;
}

CResult<CFileReplacement> CFileReplacement::Begin(const std::string& osTarget,
                                                  InPlaceWriting inPlace, StagingFile staging) {
  if (osTarget.empty()) {
    return CError::System(ENOENT, "CreateFileW");
  }
  const auto wideTarget = WidePath(osTarget, "GetFileAttributesW");
  if (!wideTarget) {
    return wideTarget.error();
  }
  const DWORD attributes = sys::GetFileAttributesW(wideTarget->c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const CError cause = LastError("GetFileAttributesW", osTarget);
    if (cause != CError::System(ENOENT)) {
      return cause;
    }
  }
  std::optional<CFile> targetFile;
  CFileIdentity target;
  if (exists) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return CError::System(EISDIR, "CreateFileW", osTarget);
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return CError::System(EACCES, "CreateFileW", osTarget);
    }
    // Somebody else's file that we may not write is not ours to replace either; the handle
    // also says whether other names share the file.
    auto opened = CFileHandle::OpenOsPath(osTarget, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (!opened) {
      return opened.error();
    }
    auto identity = IdentityOf(CFileHandle::Of(*opened), osTarget);
    if (!identity) {
      return identity.error();
    }
    target = *identity;
    targetFile = std::move(*opened);
  }
  const std::string folder = FolderOf(osTarget);
  if (!exists || target.m_links == 1) {
    auto staged = CreateStagedFile(folder, staging, false);
    if (!staged && !(exists && IsPermissionError(staged.error()))) {
      return staged.error();
    }
    if (staged) {
      CFileReplacement replacement(osTarget, std::move(staged->m_file), false);
      replacement.m_targetExisted = exists;
      replacement.m_name.reset(new std::string(std::move(staged->m_osPath)));
      if (!exists || TakeOverAttributes(CFileHandle::Of(replacement.m_file), attributes)) {
        return replacement;
      }
    }
  }
  // In place: the file has other names that a rename would leave with the old content, or the
  // folder refuses us a new entry. Atomicity is impossible here; the content goes over the old.
  if (inPlace == InPlaceWriting::Direct) {
    if (auto cut = targetFile->Truncate(0); !cut) {
      return OnTarget(cut.error(), osTarget);
    }
    CFileReplacement replacement(osTarget, std::move(*targetFile), true);
    replacement.m_targetExisted = true;
    return replacement;
  }
  // Staged beside the target where the folder allows, else in the system's temporary folder;
  // gone when closed, since nobody needs to find it.
  auto staged = CreateStagedFile(folder, StagingFile::Named, true);
  if (!staged) {
    staged = CreateStagedFile(SystemTemporaryFolder(), StagingFile::Named, true);
  }
  if (!staged) {
    return staged.error();
  }
  CFileReplacement replacement(osTarget, std::move(staged->m_file), true);
  replacement.m_targetExisted = true;
  replacement.m_target = std::move(*targetFile);
  return replacement;
}

CResult<void> CFileReplacement::Commit() {
  if (m_target) {
    return CopyOverTarget();
  }
  if (!sys::FlushFileBuffers(CFileHandle::Of(m_file))) {
    return LastError("FlushFileBuffers", m_osTarget);
  }
  return m_inPlace ? CResult<void>() : RenameOverTarget();
}

CResult<void> CFileReplacement::RenameOverTarget() {
  // The file is to stay now; the mark would take it away with the target's name.
  if (!SetDeleteOnClose(CFileHandle::Of(m_file), false)) {
    return LastError("SetFileInformationByHandle", *m_name);
  }
  // Renamed while open (it shares deleting, which a rename asks of every handle), so that the
  // content is at hand for the case below. Written through: on disk before the call returns.
  // (ReplaceFileW would keep the target's security too, but Wine's leaves a file of its own
  // behind where another handle holds the target.) Both names were taken by the system before,
  // so neither is too long.
  const std::wstring wideTarget = *WidePath(m_osTarget, "MoveFileExW");
  if (sys::MoveFileExW(WidePath(*m_name, "MoveFileExW")->c_str(), wideTarget.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The name is the target's now: freed without removing it.
    std::unique_ptr<std::string> committed(m_name.release());
    m_file.Close();
    return {};
  }
  const DWORD error = GetLastError();
  // Only a target that is there can be held by another handle; a folder put in its place
  // since is no file to write over.
  if (!m_targetExisted || !TargetHeld(error)) {
    const DWORD standing = sys::GetFileAttributesW(wideTarget.c_str());
    if (standing != INVALID_FILE_ATTRIBUTES && (standing & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return CError::System(EISDIR, "MoveFileExW", m_osTarget);
    }
    return Win32Error(error, "MoveFileExW", m_osTarget);
  }
  // Another handle holds the target: the system renames nothing over it, so the content goes
  // over the old one in place, and the staged file goes (m_name).
  auto target = CFileHandle::OpenOsPath(m_osTarget, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  if (!target) {
    return target.error();
  }
  if (auto copied = CopyContent(m_file, *target, m_osTarget); !copied) {
    return copied;
  }
  // The staged file goes as it is closed; where it cannot be marked so, it is removed by name.
  if (SetDeleteOnClose(CFileHandle::Of(m_file), true)) {
    std::unique_ptr<std::string> unmarked(m_name.release());
  }
  m_file.Close();
  m_name.reset();
  return {};
}

CResult<void> CFileReplacement::CopyOverTarget() {
  if (auto copied = CopyContent(m_file, *m_target, m_osTarget); !copied) {
    return copied;
  }
  m_file.Close();  // which takes its name away (FILE_FLAG_DELETE_ON_CLOSE)
  return {};
}

}  // namespace platform
