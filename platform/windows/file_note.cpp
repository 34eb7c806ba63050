#include "platform/file_note.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_replacement.h"
#include "platform/windows/file_handle.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/wide_path.h"

// The note is a hidden file beside the file, its first line naming the file it belongs to (see
// file_note.h for why not a stream).

namespace platform {

namespace {

// A note is a few hundred bytes; one that grows past this is none of ours.
constexpr std::size_t kLongestNote = 65536;

// Where the open file's note lies, and the line that names the file.
struct CNotePlace {
  std::string m_osPath;
  std::string m_owner;
};

CResult<CNotePlace> NotePlaceOf(const CFile& file, std::string_view name) {
  const HANDLE handle = CFileHandle::Of(file);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!sys::GetFileInformationByHandle(handle, &information)) {
    return LastError("GetFileInformationByHandle");
  }
  // The path the open file has now, whatever it was opened by.
  auto osPath = FinalOsPathOf(handle);
  if (!osPath) {
    return osPath.error();
  }
  char owner[32];
  std::snprintf(owner, sizeof(owner), "%08lx:%08lx%08lx",
                static_cast<unsigned long>(information.dwVolumeSerialNumber),
                static_cast<unsigned long>(information.nFileIndexHigh),
                static_cast<unsigned long>(information.nFileIndexLow));
  return CNotePlace{*osPath + ".kestrane-" + std::string(name), owner};
}

}  // namespace

CResult<std::optional<std::string>> ReadFileNote(const CFile& file, std::string_view name) {
  auto place = NotePlaceOf(file, name);
  if (!place) {
    return place.error();
  }
  auto note = CFileHandle::OpenOsPath(place->m_osPath, GENERIC_READ, OPEN_EXISTING);
  if (!note) {
    if (note.error() == CError::System(ENOENT)) {
      return std::optional<std::string>();
    }
    return note.error();
  }
  std::string text(kLongestNote, '\0');
  auto read = note->Read(text.data(), text.size());
  if (!read) {
    CError cause = read.error();
    cause.m_subject = place->m_osPath;
    return cause;
  }
  text.resize(*read);
  const std::size_t lineEnd = text.find('\n');
  // A note left by a file that has gone is no note of this file.
  if (lineEnd == std::string::npos || text.compare(0, lineEnd, place->m_owner) != 0) {
    return std::optional<std::string>();
  }
  return std::optional<std::string>(text.substr(lineEnd + 1));
}

CResult<void> WriteFileNote(const CFile& file, std::string_view name, std::string_view note) {
  auto place = NotePlaceOf(file, name);
  if (!place) {
    return place.error();
  }
  // Replaced whole: a crash leaves the old note or the new one, never a torn one beside a file
  // that it would then misdescribe.
  auto replacement = CFileReplacement::Begin(place->m_osPath, InPlaceWriting::Direct);
  if (!replacement) {
    return replacement.error();
  }
  if (!replacement->InPlace()) {
    // A new note is hidden from the start, so that the rename brings it in hidden; a replaced
    // one has taken its hidden attribute over already, which this sets again.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    if (!sys::SetFileInformationByHandle(CFileHandle::Of(replacement->File()), FileBasicInfo,
                                         &basic, sizeof basic)) {
      return LastError("SetFileInformationByHandle", place->m_osPath);
    }
  }
  if (auto written = replacement->File().Write(place->m_owner + "\n" + std::string(note));
      !written) {
    CError cause = written.error();
    cause.m_subject = place->m_osPath;
    return cause;
  }
  return replacement->Commit();
}

CResult<void> RemoveFileNote(const CFile& file, std::string_view name) {
  auto place = NotePlaceOf(file, name);
  if (!place) {
    return place.error();
  }
  const auto widePath = WidePath(place->m_osPath, "DeleteFileW");
  if (!widePath) {
    return widePath.error();
  }
  if (!sys::DeleteFileW(widePath->c_str())) {
    const CError cause = LastError("DeleteFileW", place->m_osPath);
    if (cause != CError::System(ENOENT)) {
      return cause;
    }
  }
  return {};
}

}  // namespace platform
