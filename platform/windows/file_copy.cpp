#include "platform/file_copy.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/windows/file_handle.h"
#include "platform/windows/last_error.h"
#include "platform/windows/system_calls.h"

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

// `cause` as the failure of a call on `osPath`.
CError On(CError cause, const std::string& osPath) {
  cause.m_subject = osPath;
  return cause;
}

// Copies the bytes of [begin, end) of the source, at the same offsets; ENODATA when the source
// ends before `end` (it has shrunk since the copy began).
CResult<void> CopyRange(CFile& from, CFile& to, char* buffer, std::uint64_t begin,
                        std::uint64_t end, const std::string& osSource,
                        const std::string& osTarget) {
  for (std::uint64_t at = begin; at < end;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kBufferSize));
    auto read = from.ReadAt(at, buffer, want);
    if (!read) {
      return On(read.error(), osSource);
    }
    if (*read == 0) {
      return CError::System(ENODATA, "ReadFile", osSource);
    }
    if (auto written = to.WriteAt(at, std::string_view(buffer, *read)); !written) {
      return On(written.error(), osTarget);
    }
    at += *read;
  }
  return {};
}

}  // namespace

CResult<void> CopyFileInChunks(const std::string& source, const std::string& target,
                               std::size_t chunkSize, const CopyProgressRoutine& progress) {
  auto input = CFile::OpenForReading(source);
  if (!input) {
    return input.error();
  }
  const std::string osSource = ToOsPath(source);
  BY_HANDLE_FILE_INFORMATION sourceStatus{};
  if (!sys::GetFileInformationByHandle(CFileHandle::Of(*input), &sourceStatus)) {
    return LastError("GetFileInformationByHandle", osSource);
  }
  const std::string osTarget = ResolvedOsPath(target);
  // A copy onto the source itself (or another of its names) must read all of it before its
  // content changes.
  // A target whose status cannot be read is no name of the source; opening it reports why.
  const bool ontoItself = input->IsAt(osTarget).value_or(false);
  auto replacement = CFileReplacement::Begin(
      osTarget, ontoItself ? InPlaceWriting::AfterStaging : InPlaceWriting::Direct);
  if (!replacement) {
    return replacement.error();
  }
  CFile& output = replacement->File();
  const std::uint64_t total =
      (static_cast<std::uint64_t>(sourceStatus.nFileSizeHigh) << 32) | sourceStatus.nFileSizeLow;
  const auto buffer = std::make_unique<char[]>(kBufferSize);
  chunkSize = std::max<std::size_t>(chunkSize, 1);
  progress(total, 0);
  for (std::uint64_t at = 0; at < total;) {
    const std::uint64_t end = std::min<std::uint64_t>(total, at + chunkSize);
    if (auto copied = CopyRange(*input, output, buffer.get(), at, end, osSource, osTarget);
        !copied) {
      return copied;
    }
    at = end;
    progress(total, at);
  }
  // A source that has grown since its size was taken is copied to its end: a copy that stopped
  // at the size taken would be short.
  std::uint64_t size = total;
  for (;;) {
    auto read = input->ReadAt(size, buffer.get(), kBufferSize);
    if (!read) {
      return On(read.error(), osSource);
    }
    if (*read == 0) {
      break;
    }
    if (auto written = output.WriteAt(size, std::string_view(buffer.get(), *read)); !written) {
      return On(written.error(), osTarget);
    }
    size += *read;
  }
  // Written in place, the target may hold a longer old content.
  if (auto cut = output.Truncate(size); !cut) {
    return On(cut.error(), osTarget);
  }
  // The copy keeps the source's modification time; its attributes are the target's (ReplaceFileW)
  // or a new file's.
  FILE_BASIC_INFO times{};
  times.LastWriteTime.LowPart = sourceStatus.ftLastWriteTime.dwLowDateTime;
  times.LastWriteTime.HighPart = static_cast<LONG>(sourceStatus.ftLastWriteTime.dwHighDateTime);
  if (!sys::SetFileInformationByHandle(CFileHandle::Of(output), FileBasicInfo, &times,
                                       sizeof times) &&
      !replacement->InPlace()) {
    return LastError("SetFileInformationByHandle", osTarget);
  }
  return replacement->Commit();
}

}  // namespace platform
