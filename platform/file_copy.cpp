#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"

namespace platform {

namespace {

// Moves bytes from one descriptor to the other at equal offsets: inside the kernel while it
// allows that, through a buffer when it does not (another file system type, an old kernel).
class CByteMover {
 public:
  CByteMover(int from, int to) : m_from(from), m_to(to) {}

  // Copies [offset, offset + length); false when a read or write fails or the source ended early.
  bool Move(std::uint64_t offset, std::uint64_t length) {
    while (length > 0) {
      std::optional<std::size_t> moved = m_inKernel ? MoveInKernel(offset, length) : std::nullopt;
      if (!moved && m_inKernel) {
        return false;
      }
      if (!m_inKernel) {
        moved = MoveThroughBuffer(offset, length);
      }
      if (!moved || *moved == 0) {
        return false;
      }
      offset += *moved;
      length -= *moved;
    }
    return true;
  }

  // Copies whatever the source holds from `offset` on, through the buffer; the source's end,
  // or nullopt when a read or write fails.
  std::optional<std::uint64_t> MoveToEnd(std::uint64_t offset) {
    for (;;) {
      char probe = 0;
      ssize_t count;
      do {
        count = pread(m_from, &probe, 1, static_cast<off_t>(offset));
      } while (count < 0 && errno == EINTR);
      if (count <= 0) {
        return count == 0 ? std::optional<std::uint64_t>(offset) : std::nullopt;
      }
      auto moved = MoveThroughBuffer(offset, kBufferSize);
      if (!moved) {
        return std::nullopt;
      }
      offset += *moved;
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;

  // Nullopt on failure; 0 with m_inKernel cleared when the kernel cannot do it for these files.
  std::optional<std::size_t> MoveInKernel(std::uint64_t offset, std::uint64_t length) {
    auto in = static_cast<off_t>(offset);
    auto out = static_cast<off_t>(offset);
    ssize_t count;
    do {
      count = copy_file_range(m_from, &in, m_to, &out, length, 0);
    } while (count < 0 && errno == EINTR);
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF) {
      m_inKernel = false;
      return 0;
    }
    return std::nullopt;
  }

  std::optional<std::size_t> MoveThroughBuffer(std::uint64_t offset, std::uint64_t length) {
    if (!m_buffer) {
      m_buffer = std::make_unique<char[]>(kBufferSize);
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBufferSize));
    ssize_t count;
    do {
      count = pread(m_from, m_buffer.get(), want, static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
      return std::nullopt;
    }
    for (ssize_t written = 0; written < count;) {
      ssize_t step =
          pwrite(m_to, m_buffer.get() + written, static_cast<std::size_t>(count - written),
                 static_cast<off_t>(offset) + written);
      if (step < 0 && errno == EINTR) {
        continue;
      }
      if (step <= 0) {
        return std::nullopt;
      }
      written += step;
    }
    return static_cast<std::size_t>(count);
  }

  int m_from;
  int m_to;
  bool m_inKernel = true;
  std::unique_ptr<char[]> m_buffer;
};

// Copies the data of [begin, end) of the source, skipping its holes: the target, written at the
// same offsets, keeps them as holes.
bool CopyRange(int from, CByteMover& mover, std::uint64_t begin, std::uint64_t end) {
  std::uint64_t at = begin;
  while (at < end) {
    off_t data = lseek(from, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) {
        // Nothing but a hole up to the end of the file, or a file that has shrunk since the copy
        // began: only the first is a success.
        struct stat status {};
        return fstat(from, &status) == 0 && static_cast<std::uint64_t>(status.st_size) >= end;
      }
      return mover.Move(at, end - at);  // no hole information: copy it all
    }
    if (static_cast<std::uint64_t>(data) >= end) {
      return true;
    }
    off_t hole = lseek(from, data, SEEK_HOLE);
    std::uint64_t dataEnd =
        hole < 0 ? end : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), end);
    if (!mover.Move(static_cast<std::uint64_t>(data), dataEnd - static_cast<std::uint64_t>(data))) {
      return false;
    }
    at = dataEnd;
  }
  return true;
}

// Starts writing every copied range to disk while the next range is being copied, and waits
// for the range before it: the flush that makes the copy durable (Commit) then finds little
// left, and no more than two chunks wait in memory, instead of the whole file for one flush at
// the end. Only a hint to the kernel: a failure to write shows at that flush.
class CWriteBehind {
 public:
  explicit CWriteBehind(int to) : m_to(to) {}

  void Copied(std::uint64_t begin, std::uint64_t end) {
    sync_file_range(m_to, static_cast<off_t>(begin), static_cast<off_t>(end - begin),
                    SYNC_FILE_RANGE_WRITE);
    if (m_end > m_begin) {
      sync_file_range(
          m_to, static_cast<off_t>(m_begin), static_cast<off_t>(m_end - m_begin),
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    }
    m_begin = begin;
    m_end = end;
  }

 private:
  int m_to;
  std::uint64_t m_begin = 0;
  std::uint64_t m_end = 0;
};

}  // namespace

CResult<void> CopyFileInChunks(const std::string& source, const std::string& target,
                               std::size_t chunkSize, const CopyProgressRoutine& progress) {
  auto input = CFile::OpenForReading(source);
  if (!input) {
    return input.error();
  }
  struct stat sourceStatus {};
  if (fstat(input->Descriptor(), &sourceStatus) != 0) {
    return CError::FromErrno();
  }
  if (!S_ISREG(sourceStatus.st_mode)) {
    return CError::System(EINVAL);
  }
  const std::string osTarget = ResolvedOsPath(target);
  // A copy onto the source itself (or another of its names) must read all of it before its
  // content changes.
  struct stat targetStatus {};
  const bool ontoItself = stat(osTarget.c_str(), &targetStatus) == 0 &&
                          targetStatus.st_dev == sourceStatus.st_dev &&
                          targetStatus.st_ino == sourceStatus.st_ino;
  auto replacement = CFileReplacement::Begin(
      osTarget, ontoItself ? InPlaceWriting::AfterStaging : InPlaceWriting::Direct);
  if (!replacement) {
    return replacement.error();
  }
  const int from = input->Descriptor();
  const int to = replacement->File().Descriptor();
  const auto total = static_cast<std::uint64_t>(sourceStatus.st_size);
  input->AdviseSequentialReading();
  CByteMover mover(from, to);
  CWriteBehind writeBehind(to);
  chunkSize = std::max<std::size_t>(chunkSize, 1);
  progress(total, 0);
  for (std::uint64_t at = 0; at < total;) {
    std::uint64_t end = std::min<std::uint64_t>(total, at + chunkSize);
    errno = 0;
    if (!CopyRange(from, mover, at, end)) {
      // No errno: the source ended early, it has shrunk under the copy.
      return CError::System(errno != 0 ? errno : ENODATA);
    }
    writeBehind.Copied(at, end);
    at = end;
    progress(total, at);
  }
  // A file whose data goes on past the size it states (those under /proc state 0) is read to its
  // end: a copy that stopped at the stated size would be short.
  errno = 0;
  const auto size = mover.MoveToEnd(total);
  if (!size) {
    return CError::System(errno != 0 ? errno : EIO);
  }
  // A trailing hole has no data to write: the size makes it.
  const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStatus.st_mtim};
  if (ftruncate(to, static_cast<off_t>(*size)) != 0) {
    return CError::FromErrno();
  }
  // Written in place, a file that is not ours keeps the bits and time its owner gave it: only
  // the owner may change them.
  if ((fchmod(to, sourceStatus.st_mode & 07777) != 0 || futimens(to, times) != 0) &&
      !(replacement->InPlace() && errno == EPERM)) {
    return CError::FromErrno();
  }
  return replacement->Commit();
}

}  // namespace platform
