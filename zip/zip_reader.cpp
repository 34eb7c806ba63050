#include "zip/zip_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/bounded_append.h"
#include "platform/file.h"
#include "platform/result.h"
#include "zip/zip_directory.h"

namespace zip {

namespace {

// Reads exactly `size` bytes at `offset`.
bool ReadAt(int descriptor, std::uint64_t offset, std::size_t size, char* buffer) {
  while (size > 0) {
    const ssize_t count = pread(descriptor, buffer, size, static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    buffer += count;
    size -= static_cast<std::size_t>(count);
    offset += static_cast<std::uint64_t>(count);
  }
  return true;
}

platform::CError ZipError(int status, const char* operation, std::string subject) {
  return {platform::CError::Source::Zip, status, operation, std::move(subject)};
}

struct CInflateEnd {
  void operator()(z_stream* stream) const { inflateEnd(stream); }
};

}  // namespace

platform::CResult<CZipReader> CZipReader::Open(const std::string& path, Access access) {
  CZipReader reader;
  reader.m_osPath = platform::ResolvedOsPath(path);
  if (reader.m_osPath.empty()) {
    return platform::CError::System(ENOENT, "open");
  }
  const bool update = access == Access::Update;
  // Non-blocking, so that a FIFO does not wait for a writer before it is found not to be a file.
  auto descriptor =
      platform::CDescriptor::Open(reader.m_osPath, (update ? O_RDWR : O_RDONLY) | O_NONBLOCK);
  if (!descriptor) {
    return descriptor.error();
  }
  reader.m_descriptor = std::move(*descriptor);
  const int openedFile = reader.m_descriptor.Get();
  struct stat opened {};
  struct stat named {};
  if (fstat(openedFile, &opened) != 0 || fcntl(openedFile, F_SETFL, 0) != 0) {
    return platform::CError::FromErrno("fstat", reader.m_osPath);
  }
  if (!S_ISREG(opened.st_mode)) {
    return ZipError(platform::kZipNotAnArchive, "open", reader.m_osPath);
  }
  // Readers share the file, an update has it alone; the locks bind the programs of this system.
  if (flock(openedFile, (update ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    return platform::CError::FromErrno("flock", reader.m_osPath);
  }
  // An update that replaced the file between our open and our lock would be lost by ours.
  if (update && (stat(reader.m_osPath.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
                 named.st_dev != opened.st_dev)) {
    return platform::CError::System(EWOULDBLOCK, "flock", reader.m_osPath);
  }
  auto directory =
      ReadZipDirectory(static_cast<std::uint64_t>(opened.st_size),
                       [openedFile](std::uint64_t offset, std::size_t size, char* buffer) {
                         return ReadAt(openedFile, offset, size, buffer);
                       });
  if (!directory) {
    return ZipError(platform::kZipNotAnArchive, "open", reader.m_osPath);
  }
  reader.m_entries = std::move(directory->m_entries);
  reader.m_comment = std::move(directory->m_comment);
  reader.m_prefixSize = directory->m_prefixSize;
  return reader;
}

bool CZipReader::ReadRaw(std::uint64_t offset, std::size_t size, char* buffer) const {
  return ReadAt(m_descriptor.Get(), offset, size, buffer);
}

platform::CResult<std::string> CZipReader::ReadEntry(std::size_t index, std::size_t limit) {
  if (index >= m_entries.size()) {
    return platform::CError::System(EINVAL, "read entry", m_osPath);
  }
  const CZipEntry& entry = m_entries[index];
  // No password is ever given.
  if (entry.Encrypted() || (entry.m_method != 0 && entry.m_method != Z_DEFLATED)) {
    return ZipError(platform::kZipUnsupportedEntry, "read entry", m_osPath);
  }
  // The sizes in the headers are the archive's word only: the data is read in pieces and given
  // up past the limit, and must come out at exactly the stated size with the stated CRC.
  constexpr std::size_t kPiece = 1 << 20;
  z_stream stream{};
  std::unique_ptr<z_stream, CInflateEnd> inflating;
  if (entry.m_method == Z_DEFLATED) {
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
      return platform::CError::System(ENOMEM, "read entry", m_osPath);
    }
    inflating.reset(&stream);
  }
  std::string data;
  std::string input(kPiece, '\0');
  std::string output(kPiece, '\0');
  std::uint64_t position = entry.m_dataOffset;
  std::uint64_t left = entry.m_compressedSize;
  bool ended = false;
  try {
    while (!ended) {
      const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
      if (piece > 0 && !ReadAt(m_descriptor.Get(), position, piece, input.data())) {
        return ZipError(platform::kZipDamagedEntry, "read entry", m_osPath);
      }
      position += piece;
      left -= piece;
      if (!inflating) {
        if (!platform::AppendWithinLimit(data, std::string_view(input.data(), piece), limit)) {
          return platform::CError::System(EFBIG, "read entry", m_osPath);
        }
        ended = left == 0;
        continue;
      }
      stream.next_in = reinterpret_cast<Bytef*>(input.data());
      stream.avail_in = static_cast<uInt>(piece);
      do {
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
          return ZipError(platform::kZipDamagedEntry, "read entry", m_osPath);
        }
        const std::size_t produced = output.size() - stream.avail_out;
        if (!platform::AppendWithinLimit(data, std::string_view(output.data(), produced), limit)) {
          return platform::CError::System(EFBIG, "read entry", m_osPath);
        }
        if (status == Z_STREAM_END) {
          ended = true;
          break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && left == 0) {
          return ZipError(platform::kZipDamagedEntry, "read entry",
                          m_osPath);  // the data ends before its stream does
        }
      } while (stream.avail_out == 0 || stream.avail_in > 0);
      if (!ended && left == 0 && stream.avail_in == 0) {
        return ZipError(platform::kZipDamagedEntry, "read entry", m_osPath);
      }
    }
  } catch (const std::exception&) {
    return platform::CError::System(ENOMEM, "read entry", m_osPath);
  }
  const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
  if (data.size() != entry.m_uncompressedSize || crc != entry.m_crc) {
    return ZipError(platform::kZipDamagedEntry, "read entry", m_osPath);
  }
  return data;
}

}  // namespace zip
