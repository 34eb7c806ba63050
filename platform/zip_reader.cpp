#include "platform/zip_reader.h"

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
#include "platform/zip_directory.h"

namespace platform {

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

struct CInflateEnd {
  void operator()(z_stream* stream) const { inflateEnd(stream); }
};

}  // namespace

std::optional<CZipReader> CZipReader::Open(const std::string& path, Access access) {
  CZipReader reader;
  reader.m_osPath = ResolvedOsPath(path);
  if (reader.m_osPath.empty()) {
    return std::nullopt;
  }
  const bool update = access == Access::Update;
  // Non-blocking, so that a FIFO does not wait for a writer before it is found not to be a file.
  reader.m_descriptor =
      open(reader.m_osPath.c_str(), (update ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (reader.m_descriptor < 0) {
    return std::nullopt;
  }
  struct stat opened {};
  struct stat named {};
  if (fstat(reader.m_descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      fcntl(reader.m_descriptor, F_SETFL, 0) != 0) {
    return std::nullopt;
  }
  // Readers share the file, an update has it alone; the locks bind the programs of this system.
  if (flock(reader.m_descriptor, (update ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    return std::nullopt;
  }
  // An update that replaced the file between our open and our lock would be lost by ours.
  if (update && (stat(reader.m_osPath.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
                 named.st_dev != opened.st_dev)) {
    return std::nullopt;
  }
  const int descriptor = reader.m_descriptor;
  auto directory =
      ReadZipDirectory(static_cast<std::uint64_t>(opened.st_size),
                       [descriptor](std::uint64_t offset, std::size_t size, char* buffer) {
                         return ReadAt(descriptor, offset, size, buffer);
                       });
  if (!directory) {
    return std::nullopt;
  }
  reader.m_entries = std::move(directory->m_entries);
  reader.m_comment = std::move(directory->m_comment);
  reader.m_prefixSize = directory->m_prefixSize;
  return reader;
}

CZipReader::CZipReader(CZipReader&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_osPath(std::move(other.m_osPath)),
      m_entries(std::move(other.m_entries)),
      m_comment(std::move(other.m_comment)),
      m_prefixSize(other.m_prefixSize) {}

CZipReader& CZipReader::operator=(CZipReader&& other) noexcept {
  if (this != &other) {
    Close();
    m_descriptor = std::exchange(other.m_descriptor, -1);
    m_osPath = std::move(other.m_osPath);
    m_entries = std::move(other.m_entries);
    m_comment = std::move(other.m_comment);
    m_prefixSize = other.m_prefixSize;
  }
  return *this;
}

CZipReader::~CZipReader() {
  Close();
}

void CZipReader::Close() {
  if (m_descriptor >= 0) {
    close(m_descriptor);
    m_descriptor = -1;
  }
}

bool CZipReader::ReadRaw(std::uint64_t offset, std::size_t size, char* buffer) const {
  return ReadAt(m_descriptor, offset, size, buffer);
}

std::optional<std::string> CZipReader::ReadEntry(std::size_t index, std::size_t limit) {
  if (index >= m_entries.size()) {
    return std::nullopt;
  }
  const CZipEntry& entry = m_entries[index];
  // No password is ever given.
  if (entry.Encrypted() || (entry.m_method != 0 && entry.m_method != Z_DEFLATED)) {
    return std::nullopt;
  }
  // The sizes in the headers are the archive's word only: the data is read in pieces and given
  // up past the limit, and must come out at exactly the stated size with the stated CRC.
  constexpr std::size_t kPiece = 1 << 20;
  z_stream stream{};
  std::unique_ptr<z_stream, CInflateEnd> inflating;
  if (entry.m_method == Z_DEFLATED) {
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
      return std::nullopt;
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
      if (piece > 0 && !ReadAt(m_descriptor, position, piece, input.data())) {
        return std::nullopt;
      }
      position += piece;
      left -= piece;
      if (!inflating) {
        if (!AppendWithinLimit(data, std::string_view(input.data(), piece), limit)) {
          return std::nullopt;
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
          return std::nullopt;
        }
        const std::size_t produced = output.size() - stream.avail_out;
        if (!AppendWithinLimit(data, std::string_view(output.data(), produced), limit)) {
          return std::nullopt;
        }
        if (status == Z_STREAM_END) {
          ended = true;
          break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && left == 0) {
          return std::nullopt;  // the data ends before its stream does
        }
      } while (stream.avail_out == 0 || stream.avail_in > 0);
      if (!ended && left == 0 && stream.avail_in == 0) {
        return std::nullopt;
      }
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
  if (data.size() != entry.m_uncompressedSize || crc != entry.m_crc) {
    return std::nullopt;
  }
  return data;
}

}  // namespace platform
