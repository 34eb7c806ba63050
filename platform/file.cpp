#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/posix/system_calls.h"

namespace platform {

CResult<CFile> CFile::Open(const std::string& path, int flags) {
  return OpenOsPath(ToOsPath(path), flags);
}

CResult<CFile> CFile::OpenOsPath(const std::string& osPath, int flags) {
  // Without blocking: opening a FIFO waits for its other end, forever if none comes. Only a
  // regular file is a file here; a folder, a FIFO or a device (whose data never ends) is not.
  auto descriptor = CDescriptor::Open(osPath, flags | O_NONBLOCK);
  if (!descriptor) {
    return descriptor.error();
  }
  CFile file(std::move(*descriptor));
  struct stat status {};
  if (sys::fstat(file.Descriptor(), &status) != 0) {
    return CError::FromErrno("fstat", osPath);
  }
  if (!S_ISREG(status.st_mode)) {
    return CError::System(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, "open", osPath);
  }
  if (fcntl(file.Descriptor(), F_SETFL, fcntl(file.Descriptor(), F_GETFL) & ~O_NONBLOCK) != 0) {
    return CError::FromErrno("fcntl", osPath);
  }
  return file;
}

CResult<CFile> CFile::OpenForReading(const std::string& path) {
  return Open(path, O_RDONLY);
}

CResult<CFile> CFile::OpenForAppending(const std::string& path) {
  return Open(path, O_WRONLY | O_CREAT | O_APPEND);
}

CResult<CFile> CFile::OpenExistingForAppending(const std::string& path) {
  return Open(path, O_WRONLY | O_APPEND);
}

CResult<CFile> CFile::CreateNewForAppending(const std::string& path) {
  return Open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND);
}

CResult<CFile> CFile::CreateEmpty(const std::string& path) {
  return Open(path, O_WRONLY | O_CREAT | O_TRUNC);
}

CResult<std::uint64_t> CFile::Size() const {
  struct stat status {};
  if (sys::fstat(Descriptor(), &status) != 0) {
    return CError::FromErrno("fstat");
  }
  return static_cast<std::uint64_t>(status.st_size);
}

CResult<void> CFile::Empty() {
  if (sys::ftruncate(Descriptor(), 0) != 0) {
    return CError::FromErrno("ftruncate");
  }
  return {};
}

void CFile::AdviseSequentialReading() {
  posix_fadvise(Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

CResult<std::size_t> CFile::Read(void* buffer, std::size_t size) {
  auto* at = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < size) {
    ssize_t count =
        sys::read(Descriptor(), at + total, std::min<std::size_t>(size - total, SSIZE_MAX));
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return CError::FromErrno("read");
    }
    if (count == 0) {
      break;
    }
    total += static_cast<std::size_t>(count);
  }
  return total;
}

CResult<void> CFile::Write(std::string_view bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    ssize_t count = sys::write(Descriptor(), bytes.data() + total,
                               std::min<std::size_t>(bytes.size() - total, SSIZE_MAX));
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return CError::FromErrno("write");
    }
    total += static_cast<std::size_t>(count);
  }
  return {};
}

CResult<void> OverwriteFile(const std::string& path, std::string_view bytes) {
  auto file = CFile::Open(path, O_WRONLY | O_CREAT);
  if (!file) {
    return file.error();
  }
  auto oldSize = file->Size();
  if (auto written = file->Write(bytes); !written) {
    return written;
  }
  // Cutting a file to the size it has is not free on every file system: only a longer old
  // content is cut.
  // A cut that fails would leave the new bytes followed by the old tail: the file is then
  // replaced whole instead, so that it holds either text and never a mix of the two.
  if ((!oldSize || *oldSize > bytes.size()) &&
      sys::ftruncate(file->Descriptor(), static_cast<off_t>(bytes.size())) != 0) {
    CError cut = CError::FromErrno("ftruncate", ToOsPath(path));
    file->Close();
    if (!ReplaceFileContents(path, bytes)) {
      return cut;
    }
  }
  return {};
}

std::string ResolvedOsPath(const std::string& path) {
  std::string osPath = ToOsPath(path);
  if (osPath.empty()) {
    return osPath;
  }
  if (char* resolved = realpath(osPath.c_str(), nullptr)) {
    osPath = resolved;
    free(resolved);
  }
  return osPath;
}

}  // namespace platform
