#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/posix/file_handle.h"
#include "platform/posix/system_calls.h"

namespace platform {

namespace {

// Moves bytes from one descriptor to the other at equal offsets: inside the kernel while it
// allows that, through a buffer when it does not (another file system type, an old kernel).
// Causes name the source's or the target's OS path, whichever the failing call acted on.
class CByteMover {
 public:
  CByteMover(int from, int to, std::string_view osSource, std::string_view osTarget)
      : m_from(from), m_to(to), m_osSource(osSource), m_osTarget(osTarget) {}

  // Copies [offset, offset + length); ENODATA when the source ended early.
  CResult<void> Move(std::uint64_t offset, std::uint64_t length) {
    while (length > 0) {
      CResult<std::size_t> moved = std::size_t{0};
      if (m_inKernel) {
        moved = MoveInKernel(offset, length);
      }
      if (moved && !m_inKernel) {
        moved = MoveThroughBuffer(offset, length);
      }
      if (!moved) {
        return moved.error();
      }
      if (*moved == 0) {
        return CError::System(ENODATA, "read", std::string(m_osSource));
      }
      offset += *moved;
      length -= *moved;
    }
    return {};
  }

  // Copies whatever the source holds from `offset` on, through the buffer; the source's end.
  CResult<std::uint64_t> MoveToEnd(std::uint64_t offset) {
    for (;;) {
      char probe = 0;
      ssize_t count;
      do {
        count = sys::pread(m_from, &probe, 1, static_cast<off_t>(offset));
      } while (count < 0 && errno == EINTR);
      if (count < 0) {
        return CError::FromErrno("pread", std::string(m_osSource));
      }
      if (count == 0) {
        return offset;
      }
      auto moved = MoveThroughBuffer(offset, kBufferSize);
      if (!moved) {
        return moved.error();
      }
      offset += *moved;
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;

  // The bytes moved, 0 at the source's end; 0 with m_inKernel cleared when the kernel cannot do
  // it for these files.
  CResult<std::size_t> MoveInKernel(std::uint64_t offset, std::uint64_t length) {
    auto in = static_cast<off_t>(offset);
    auto out = static_cast<off_t>(offset);
    ssize_t count;
    do {
      count = sys::copy_file_range(m_from, &in, m_to, &out, length, 0);
    } while (count < 0 && errno == EINTR);
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF) {
      m_inKernel = false;
      return std::size_t{0};
    }
    return CError::FromErrno("copy_file_range", std::string(m_osTarget));
  }

  // The bytes moved, 0 at the source's end.
  CResult<std::size_t> MoveThroughBuffer(std::uint64_t offset, std::uint64_t length) {
    if (!m_buffer) {
      m_buffer = std::make_unique<char[]>(kBufferSize);
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBufferSize));
    ssize_t count;
    do {
      count = sys::pread(m_from, m_buffer.get(), want, static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
      return CError::FromErrno("pread", std::string(m_osSource));
    }
    for (ssize_t written = 0; written < count;) {
      ssize_t step =
          sys::pwrite(m_to, m_buffer.get() + written, static_cast<std::size_t>(count - written),
                      static_cast<off_t>(offset) + written);
      if (step < 0 && errno == EINTR) {
        continue;
      }
      if (step <= 0) {
        return step < 0 ? CError::FromErrno("pwrite", std::string(m_osTarget))
                        : CError::System(EIO, "pwrite", std::string(m_osTarget));
      }
      written += step;
    }
    return static_cast<std::size_t>(count);
  }

  int m_from;
  int m_to;
  std::string_view m_osSource;
  std::string_view m_osTarget;
  bool m_inKernel = true;
  std::unique_ptr<char[]> m_buffer;
};

// Copies the data of [begin, end) of the source, skipping its holes: the target, written at the
// same offsets, keeps them as holes. ENODATA when the source has shrunk below `end`.
CResult<void> CopyRange(int from, CByteMover& mover, std::uint64_t begin, std::uint64_t end,
                        std::string_view osSource) {
  std::uint64_t at = begin;
  while (at < end) {
    off_t data = sys::lseek(from, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) {
        // Nothing but a hole up to the end of the file, or a file that has shrunk since the copy
        // began: only the first is a success.
        struct stat status {};
        if (sys::fstat(from, &status) != 0) {
          return CError::FromErrno("fstat", std::string(osSource));
        }
        if (static_cast<std::uint64_t>(status.st_size) < end) {
          return CError::System(ENODATA, "read", std::string(osSource));
        }
        return {};
      }
      return mover.Move(at, end - at);  // no hole information: copy it all
    }
    if (static_cast<std::uint64_t>(data) >= end) {
      return {};
    }
    off_t hole = sys::lseek(from, data, SEEK_HOLE);
    std::uint64_t dataEnd =
        hole < 0 ? end : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), end);
    if (auto moved = mover.Move(static_cast<std::uint64_t>(data),
                                dataEnd - static_cast<std::uint64_t>(data));
        !moved) {
      return moved;
    }
    at = dataEnd;
  }
  return {};
}

// Starts writing every copied range to disk at once, while the next ranges are being copied: the
// flush that makes the copy durable (Commit) then finds little left, instead of the whole file.
// Nothing waits here: the device takes the writes as deep as it likes (waiting for each range
// before the next made the copy slower than a copy flushed once at the end). Only a hint to the
// kernel: a failure to write shows at that flush.
void StartWritingOut(int to, std::uint64_t begin, std::uint64_t end) {
  sync_file_range(to, static_cast<off_t>(begin), static_cast<off_t>(end - begin),
                  SYNC_FILE_RANGE_WRITE);
}

}  // namespace

CResult<void> CopyFileInChunks(const std::string& source, const std::string& target,
                               std::size_t chunkSize, const CopyProgressRoutine& progress) {
  auto input = CFile::OpenForReading(source);
  if (!input) {
    return input.error();
  }
  const std::string osSource = ToOsPath(source);
  struct stat sourceStatus {};
  if (sys::fstat(CFileHandle::Of(*input), &sourceStatus) != 0) {
    return CError::FromErrno("fstat", osSource);
  }
  if (!S_ISREG(sourceStatus.st_mode)) {
    return CError::System(EINVAL, "open", osSource);
  }
  const std::string osTarget = ResolvedOsPath(target);
  // A copy onto the source itself (or another of its names) must read all of it before its
  // content changes.
  struct stat targetStatus {};
  const bool ontoItself = sys::stat(osTarget.c_str(), &targetStatus) == 0 &&
                          targetStatus.st_dev == sourceStatus.st_dev &&
                          targetStatus.st_ino == sourceStatus.st_ino;
  auto replacement = CFileReplacement::Begin(
      osTarget, ontoItself ? InPlaceWriting::AfterStaging : InPlaceWriting::Direct);
  if (!replacement) {
    return replacement.error();
  }
  const int from = CFileHandle::Of(*input);
  const int to = CFileHandle::Of(replacement->File());
  const auto total = static_cast<std::uint64_t>(sourceStatus.st_size);
  input->AdviseSequentialReading();
  CByteMover mover(from, to, osSource, osTarget);
  chunkSize = std::max<std::size_t>(chunkSize, 1);
  progress(total, 0);
  for (std::uint64_t at = 0; at < total;) {
    std::uint64_t end = std::min<std::uint64_t>(total, at + chunkSize);
    if (auto copied = CopyRange(from, mover, at, end, osSource); !copied) {
      return copied;
    }
    StartWritingOut(to, at, end);
    at = end;
    progress(total, at);
  }
  // A file whose data goes on past the size it states (those under /proc state 0) is read to its
  // end: a copy that stopped at the stated size would be short.
  const auto size = mover.MoveToEnd(total);
  if (!size) {
    return size.error();
  }
  // A trailing hole has no data to write: the size makes it.
  const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStatus.st_mtim};
  if (sys::ftruncate(to, static_cast<off_t>(*size)) != 0) {
    return CError::FromErrno("ftruncate", osTarget);
  }
  // Written in place, a file that is not ours keeps the bits and time its owner gave it: only
  // the owner may change them.
  const char* failed = sys::fchmod(to, sourceStatus.st_mode & 07777) != 0 ? "fchmod"
                       : sys::futimens(to, times) != 0                    ? "futimens"
                                                                          : nullptr;
  if (failed != nullptr && !(replacement->InPlace() && errno == EPERM)) {
    return CError::FromErrno(failed, osTarget);
  }
  return replacement->Commit();
}

}  // namespace platform
