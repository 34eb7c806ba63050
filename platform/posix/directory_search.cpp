#include "platform/directory_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/file_system.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/system_calls.h"

namespace platform {

namespace {

// Bytes asked of the kernel per call: a folder of 100,000 entries takes about a dozen calls.
constexpr std::size_t kDirectoryReadSize = 256 << 10;

}  // namespace

CResult<CDirectoryListing> ListDirectory(const std::string& folder) {
  std::string osFolder = ToOsPath(folder);
  auto directory =
      CDescriptor::Open(osFolder.empty() ? "." : osFolder, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (!directory) {
    return directory.error();
  }
  const int fd = directory->Get();
  CDirectoryListing listing;
  // A folder's size bounds the bytes of its names and their count from above, so nothing is
  // moved over again as it grows; pages reserved and not used are never touched.
  struct stat folderStatus {};
  if (sys::fstat(fd, &folderStatus) == 0 && folderStatus.st_size > 0) {
    listing.Reserve(static_cast<std::size_t>(folderStatus.st_size));
  }
  std::unique_ptr<char[]> records(new char[kDirectoryReadSize]);
  for (;;) {
    ssize_t count = sys::getdents64(fd, records.get(), kDirectoryReadSize);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return CError::FromErrno("getdents64", osFolder);
    }
    if (count == 0) {
      break;
    }
    for (ssize_t at = 0; at < count;) {
      const auto* record = reinterpret_cast<const dirent64*>(records.get() + at);
      at += record->d_reclen;
      unsigned char type = record->d_type;
      if (type == DT_UNKNOWN || type == DT_LNK) {
        struct stat status {};
        type = sys::fstatat(fd, record->d_name, &status, 0) != 0 ? DT_UNKNOWN
               : S_ISDIR(status.st_mode)                         ? DT_DIR
               : S_ISREG(status.st_mode)                         ? DT_REG
                                                                 : DT_UNKNOWN;
      }
      listing.Add(record->d_name, type == DT_DIR, type == DT_REG);
    }
  }
  listing.Sort();
  return listing;
}

}  // namespace platform
