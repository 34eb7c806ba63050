#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/file_system.h"
#include "platform/temporary_name.h"

namespace platform {

std::optional<CFile> CFile::Open(const std::string& path, int flags) {
  int descriptor = open(ToOsPath(path).c_str(), flags | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    return std::nullopt;
  }
  CFile file(descriptor);
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    return std::nullopt;
  }
  return file;
}

std::optional<CFile> CFile::OpenForReading(const std::string& path) {
  return Open(path, O_RDONLY);
}

std::optional<CFile> CFile::OpenForAppending(const std::string& path) {
  return Open(path, O_WRONLY | O_CREAT | O_APPEND);
}

std::optional<CFile> CFile::CreateEmpty(const std::string& path) {
  return Open(path, O_WRONLY | O_CREAT | O_TRUNC);
}

CFile::CFile(CFile&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

CFile& CFile::operator=(CFile&& other) noexcept {
  if (this != &other) {
    if (m_descriptor >= 0) {
      close(m_descriptor);
    }
    m_descriptor = std::exchange(other.m_descriptor, -1);
  }
  return *this;
}

CFile::~CFile() {
  if (m_descriptor >= 0) {
    close(m_descriptor);
  }
}

std::optional<std::uint64_t> CFile::Size() const {
  struct stat status {};
  if (fstat(m_descriptor, &status) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::size_t> CFile::Read(void* buffer, std::size_t size) {
  auto* at = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < size) {
    ssize_t count = read(m_descriptor, at + total, std::min<std::size_t>(size - total, SSIZE_MAX));
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    total += static_cast<std::size_t>(count);
  }
  return total;
}

std::size_t CFile::Write(std::string_view bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    ssize_t count = write(m_descriptor, bytes.data() + total,
                          std::min<std::size_t>(bytes.size() - total, SSIZE_MAX));
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    total += static_cast<std::size_t>(count);
  }
  return total;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string osPath = ToOsPath(path);
  if (osPath.empty()) {
    return false;
  }
  // Writing through a symbolic link updates the file it points to, not the link.
  if (char* resolved = realpath(osPath.c_str(), nullptr)) {
    osPath = resolved;
    free(resolved);
  }
  struct stat oldStatus {};
  const bool replacing = stat(osPath.c_str(), &oldStatus) == 0;
  if (replacing && !S_ISREG(oldStatus.st_mode)) {
    return false;
  }

  std::string temporaryPath;
  int descriptor = -1;
  for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
    temporaryPath = TemporaryNameBeside(osPath);
    descriptor = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) {
      return false;
    }
  }
  if (descriptor < 0) {
    return false;
  }
  CFile temporary(descriptor);
  bool written = temporary.Write(bytes) == bytes.size() &&
                 (!replacing || fchmod(descriptor, oldStatus.st_mode & 07777) == 0) &&
                 fsync(descriptor) == 0;
  temporary = CFile(-1);
  if (!written || rename(temporaryPath.c_str(), osPath.c_str()) != 0) {
    unlink(temporaryPath.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
