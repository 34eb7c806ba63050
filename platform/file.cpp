#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <utility>

#include "platform/file_system.h"

namespace platform {

std::optional<CFile> CFile::Open(const std::string& path, int flags) {
  // Without blocking: opening a FIFO waits for its other end, forever if none comes. Only a
  // regular file is a file here; a folder, a FIFO or a device (whose data never ends) is not.
  int descriptor = open(ToOsPath(path).c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor < 0) {
    return std::nullopt;
  }
  CFile file(descriptor);
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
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

void CFile::AdviseSequentialReading() {
  posix_fadvise(m_descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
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

bool OverwriteFile(const std::string& path, std::string_view bytes) {
  auto file = CFile::Open(path, O_WRONLY | O_CREAT);
  if (!file) {
    return false;
  }
  auto oldSize = file->Size();
  if (file->Write(bytes) != bytes.size()) {
    return false;
  }
  // Cutting a file to the size it has is not free on every file system: only a longer old
  // content is cut.
  return (oldSize && *oldSize <= bytes.size()) ||
         ftruncate(file->Descriptor(), static_cast<off_t>(bytes.size())) == 0;
}

namespace {

// Where the new content is written before it replaces the target: a hidden name in the target's
// folder, so that the final rename stays on one volume.
std::string TemporaryNameBeside(const std::string& osPath) {
  static std::mt19937_64 generator{std::random_device{}()};
  std::size_t slash = osPath.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : osPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? osPath : osPath.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(generator() % 1000000000) + ".tmp";
}

}  // namespace

std::optional<CTemporaryFile> CTemporaryFile::CreateBeside(const std::string& osPath) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temporaryPath = TemporaryNameBeside(osPath);
    int descriptor = open(temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      return CTemporaryFile{CFile(descriptor), std::move(temporaryPath)};
    }
    if (errno != EEXIST) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void CTemporaryFile::Discard() {
  m_file = CFile(-1);
  unlink(m_osPath.c_str());
}

bool CTemporaryFile::CloseAndRenameOver(const std::string& osTarget) {
  m_file = CFile(-1);
  if (rename(m_osPath.c_str(), osTarget.c_str()) != 0) {
    unlink(m_osPath.c_str());
    return false;
  }
  return true;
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

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string osPath = ResolvedOsPath(path);
  if (osPath.empty()) {
    return false;
  }
  struct stat oldStatus {};
  const bool replacing = stat(osPath.c_str(), &oldStatus) == 0;
  if (replacing && !S_ISREG(oldStatus.st_mode)) {
    return false;
  }

  auto temporary = CTemporaryFile::CreateBeside(osPath);
  if (!temporary) {
    return false;
  }
  int descriptor = temporary->m_file.Descriptor();
  bool written = temporary->m_file.Write(bytes) == bytes.size() &&
                 (!replacing || fchmod(descriptor, oldStatus.st_mode & 07777) == 0) &&
                 fsync(descriptor) == 0;
  if (!written) {
    temporary->Discard();
    return false;
  }
  return temporary->CloseAndRenameOver(osPath);
}

}  // namespace platform
