#include "zip/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "platform/bounded_append.h"
#include "zip/zip_directory.h"

namespace zip {

namespace {

struct CInflateEnd {
  void operator()(z_stream* stream) const { inflateEnd(stream); }
};

}  // namespace

CZipResult<CZipReader> CZipReader::Open(const std::string& path, Access access) {
  const std::string osPath = platform::ResolvedOsPath(path);
  if (osPath.empty()) {
    return CZipError(platform::CError::System(ENOENT, "open"));
  }
  const bool update = access == Access::Update;
  auto file = platform::CFile::OpenOsPath(osPath, update ? platform::FileOpenMode::ReadWriteExisting
                                                         : platform::FileOpenMode::ReadExisting);
  if (!file) {
    return CZipError(file.error());
  }
  CZipReader reader(std::move(*file));
  reader.m_osPath = osPath;
  // Readers share the file, an update has it alone; the locks bind the programs of this system.
  if (auto locked =
          reader.m_file.Lock(update ? platform::FileLock::Exclusive : platform::FileLock::Shared);
      !locked) {
    platform::CError cause = locked.error();
    cause.m_subject = osPath;
    return CZipError(cause);
  }
  // An update that replaced the file between our open and our lock would be lost by ours.
  if (update) {
    auto same = reader.m_file.IsAt(osPath);
    if (!same) {
      return CZipError(same.error());
    }
    if (!*same) {
      // No call failed: the lock was had, on a file that is no longer the archive. The cause
      // names the step, the same on every system, not one system's lock call.
      return CZipError(platform::CError::System(EWOULDBLOCK, "lock", osPath));
    }
  }
  auto size = reader.m_file.Size();
  if (!size) {
    return CZipError(size.error());
  }
  std::optional<platform::CError> readFailure;
  auto directory = ReadZipDirectory(
      *size, KeepingReadFailure(readFailure,
                                [&reader](std::uint64_t offset, std::size_t count, char* buffer) {
                                  return reader.ReadRaw(offset, count, buffer);
                                }));
  if (readFailure) {
    return CZipError(*readFailure);
  }
  if (!directory) {
    return CZipError(CZipError::Kind::NotAnArchive, "open", osPath);
  }
  reader.m_entries = std::move(directory->m_entries);
  reader.m_comment = std::move(directory->m_comment);
  reader.m_prefixSize = directory->m_prefixSize;
  return reader;
}

platform::CResult<bool> CZipReader::ReadRaw(std::uint64_t offset, std::size_t size,
                                            char* buffer) const {
  auto read = m_file.ReadAt(offset, buffer, size);
  if (!read) {
    return read.error();
  }
  return *read == size;
}

CZipResult<std::string> CZipReader::ReadEntry(std::size_t index, std::size_t limit) {
  if (index >= m_entries.size()) {
    return CZipError(platform::CError::System(EINVAL, "read entry", m_osPath));
  }
  const CZipEntry& entry = m_entries[index];
  // No password is ever given.
  if (entry.Encrypted() || (entry.m_method != 0 && entry.m_method != Z_DEFLATED)) {
    return CZipError(CZipError::Kind::UnsupportedEntry, "read entry", m_osPath);
  }
  // The sizes in the headers are the archive's word only: the data is read in pieces and given
  // up past the limit, and must come out at exactly the stated size with the stated CRC.
  constexpr std::size_t kPiece = 1 << 20;
  z_stream stream{};
  std::unique_ptr<z_stream, CInflateEnd> inflating;
  if (entry.m_method == Z_DEFLATED) {
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
      return CZipError(platform::CError::System(ENOMEM, "read entry", m_osPath));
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
      if (piece > 0) {
        auto read = ReadRaw(position, piece, input.data());
        if (!read) {
          return CZipError(read.error());
        }
        if (!*read) {
          return CZipError(CZipError::Kind::DamagedEntry, "read entry", m_osPath);
        }
      }
      position += piece;
      left -= piece;
      if (!inflating) {
        if (!platform::AppendWithinLimit(data, std::string_view(input.data(), piece), limit)) {
          return CZipError(platform::CError::System(EFBIG, "read entry", m_osPath));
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
          return CZipError(CZipError::Kind::DamagedEntry, "read entry", m_osPath);
        }
        const std::size_t produced = output.size() - stream.avail_out;
        if (!platform::AppendWithinLimit(data, std::string_view(output.data(), produced), limit)) {
          return CZipError(platform::CError::System(EFBIG, "read entry", m_osPath));
        }
        if (status == Z_STREAM_END) {
          ended = true;
          break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && left == 0) {
          // The data ends before its stream does.
          return CZipError(CZipError::Kind::DamagedEntry, "read entry", m_osPath);
        }
      } while (stream.avail_out == 0 || stream.avail_in > 0);
      if (!ended && left == 0 && stream.avail_in == 0) {
        return CZipError(CZipError::Kind::DamagedEntry, "read entry", m_osPath);
      }
    }
  } catch (const std::exception&) {
    return CZipError(platform::CError::System(ENOMEM, "read entry", m_osPath));
  }
  const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
  if (data.size() != entry.m_uncompressedSize || crc != entry.m_crc) {
    return CZipError(CZipError::Kind::DamagedEntry, "read entry", m_osPath);
  }
  return data;
}

}  // namespace zip
