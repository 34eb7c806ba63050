#include "zip/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zip/unicode_path.h"
#include "zip/zip_directory.h"

namespace zip {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kDataDescriptor = 0x08074b50;
constexpr std::uint16_t kDataDescriptorFlag = 0x0008;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kVersion20 = 20;  // Deflate, folders
constexpr std::uint16_t kVersion45 = 45;  // ZIP64
constexpr std::uint32_t kField32Full = 0xFFFFFFFF;
constexpr std::size_t kField16Max = 0xFFFF;
constexpr std::size_t kCopyPiece = 64 * 1024;
constexpr std::size_t kFlushSize = 1 << 20;
// The internal attribute bit that says the data is text.
constexpr std::uint16_t kTextAttribute = 1;
// An entry without a date keeps the one that rewrites of this program have always given it:
// January of 1980, day 0, midnight.
constexpr std::uint32_t kNoDate = 0x00200000;

void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

bool Wide(std::uint64_t value) {
  return value >= kField32Full;
}

std::uint64_t Narrowed(std::uint64_t value) {
  return Wide(value) ? kField32Full : value;
}

// `version` (a "version made by" or "needed" field: the system in the high byte, the version of
// the format in the low one) raised to `atLeast`, its system kept.
std::uint16_t AtLeast(std::uint16_t version, std::uint16_t atLeast) {
  return static_cast<std::uint16_t>((version & 0xFF00) |
                                    std::max<unsigned>(version & 0xFF, atLeast));
}

CZipError TooLarge(const std::string& archive) {
  return {CZipError::Kind::TooLarge, "write archive", archive};
}

CZipError Damaged(const std::string& archive) {
  return {CZipError::Kind::DamagedEntry, "write archive", archive};
}

// The extra field without its ZIP64 blocks, which are written anew where needed. A tail that
// does not make a whole block is kept as it is.
std::string WithoutZip64Block(const std::string& extra) {
  std::string kept;
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(extra[at + i]); };
    const unsigned id = byte(0) | (byte(1) << 8);
    const std::size_t size = byte(2) | (byte(3) << 8);
    if (at + 4 + size > extra.size()) {
      break;
    }
    if (id != kZip64ExtraId) {
      kept.append(extra, at, 4 + size);
    }
    at += 4 + size;
  }
  kept.append(extra, at, std::string::npos);
  return kept;
}

struct CDeflateEnd {
  void operator()(z_stream* stream) const { deflateEnd(stream); }
};

struct CDeflated {
  std::string m_data;
  bool m_text = false;  // zlib's guess at the input's kind
};

// `data` as raw Deflate at zlib's default level, fed in pieces that zlib's counters take.
std::optional<CDeflated> Deflate(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return std::nullopt;
  }
  std::unique_ptr<z_stream, CDeflateEnd> deflating(&stream);
  CDeflated result;
  std::vector<char> output(kCopyPiece);
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0 && !data.empty()) {
      const auto piece = std::min<std::size_t>(data.size(), 1u << 30);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      stream.avail_in = static_cast<uInt>(piece);
      data.remove_prefix(piece);
    }
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    status = deflate(&stream, data.empty() ? Z_FINISH : Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      return std::nullopt;
    }
    result.m_data.append(output.data(), output.size() - stream.avail_out);
  }
  result.m_text = stream.data_type == Z_TEXT;
  return result;
}

}  // namespace

std::uint32_t MsDosDateTime(const platform::CLocalTime& time) {
  if (time.m_year < 1980) {
    return (1u << 21) | (1u << 16);
  }
  const auto year = static_cast<std::uint32_t>(std::min(time.m_year - 1980, 127));
  return (year << 25) | (static_cast<std::uint32_t>(time.m_month) << 21) |
         (static_cast<std::uint32_t>(time.m_day) << 16) |
         (static_cast<std::uint32_t>(time.m_hour) << 11) |
         (static_cast<std::uint32_t>(time.m_minute) << 5) |
         (static_cast<std::uint32_t>(time.m_second) / 2);
}

CZipResult<CZipWriter> CZipWriter::CreateReplacement(const CZipReader& original,
                                                     std::optional<std::size_t> leftOut) {
  // The new archive is made while the old one is read: in place, it is copied over at the end.
  auto replacement =
      platform::CFileReplacement::Begin(original.m_osPath, platform::InPlaceWriting::AfterStaging);
  if (!replacement) {
    return CZipError(replacement.error());
  }
  CZipWriter writer(std::move(*replacement), original.m_osPath);
  writer.m_leftOut = leftOut;
  // Whether the new entries carry their Unicode Path field is decided here, once for the whole
  // archive: from every entry that it will hold, not from those copied so far (see
  // CZipNewEntry::m_utf8Name).
  for (std::size_t i = 0; i < original.m_entries.size(); ++i) {
    if (i != leftOut && (original.m_entries[i].m_flags & kDataDescriptorFlag) != 0) {
      writer.m_unicodePathFields = false;
    }
  }
  // The bytes before the first entry (a self-extracting stub) stay in front of the new entries,
  // and the offsets of the headers count from the file's start.
  std::vector<char> buffer(kCopyPiece);
  for (std::uint64_t at = 0; at < original.PrefixSize();) {
    const auto piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(original.PrefixSize() - at, kCopyPiece));
    auto read = original.ReadRaw(at, piece, buffer.data());
    if (!read) {
      return CZipError(read.error());
    }
    if (!*read) {
      return Damaged(original.m_osPath);
    }
    if (auto written = writer.Append(std::string_view(buffer.data(), piece)); !written) {
      return CZipError(written.error());
    }
    at += piece;
  }
  return writer;
}

CZipResult<void> CZipWriter::Append(std::string_view bytes) {
  m_pending += bytes;
  m_position += bytes.size();
  return m_pending.size() >= kFlushSize ? Flush() : CZipResult<void>();
}

CZipResult<void> CZipWriter::Flush() {
  auto written = m_replacement.File().Write(m_pending);
  m_pending.clear();
  if (!written) {
    return CZipError(written.error());
  }
  return {};
}

CZipResult<void> CZipWriter::BeginEntry(const CHeader& header) {
  const std::uint64_t offset = m_position;
  const bool zip64Central =
      Wide(header.m_compressedSize) || Wide(header.m_uncompressedSize) || Wide(offset);
  std::string centralZip64;
  if (Wide(header.m_uncompressedSize)) {
    Put(centralZip64, header.m_uncompressedSize, 8);
  }
  if (Wide(header.m_compressedSize)) {
    Put(centralZip64, header.m_compressedSize, 8);
  }
  if (Wide(offset)) {
    Put(centralZip64, offset, 8);
  }
  const std::size_t localExtraSize = header.m_localExtra.size() + (header.m_zip64Local ? 20 : 0);
  const std::size_t centralExtraSize =
      header.m_centralExtra.size() + (centralZip64.empty() ? 0 : 4 + centralZip64.size());
  if (header.m_name.size() > kField16Max || header.m_comment.size() > kField16Max ||
      localExtraSize > kField16Max || centralExtraSize > kField16Max) {
    return TooLarge(m_osPath);
  }
  const std::uint32_t dosDateTime = header.m_dosDateTime == 0 ? kNoDate : header.m_dosDateTime;
  // An entry with a ZIP64 field in either header needs version 4.5 to be read, and the system
  // that made it stays, since readers take its external attributes by it (Unix modes, MS-DOS
  // attributes). A version the entry needed for something else (encryption, another method)
  // stays where it is higher; 2.0 is the least any entry says, as the earlier writer had it.
  const bool zip64 = header.m_zip64Local || zip64Central;
  const std::uint16_t versionNeeded =
      AtLeast(header.m_versionNeeded, zip64 ? kVersion45 : kVersion20);
  const std::uint16_t versionMadeBy =
      zip64Central ? AtLeast(header.m_versionMadeBy, kVersion45) : header.m_versionMadeBy;

  std::string local;
  Put(local, kLocalHeader, 4);
  Put(local, versionNeeded, 2);
  Put(local, header.m_flags, 2);
  Put(local, header.m_method, 2);
  Put(local, dosDateTime, 4);
  Put(local, header.m_crc, 4);
  Put(local, header.m_zip64Local ? kField32Full : header.m_compressedSize, 4);
  Put(local, header.m_zip64Local ? kField32Full : header.m_uncompressedSize, 4);
  Put(local, header.m_name.size(), 2);
  Put(local, localExtraSize, 2);
  local += header.m_name;
  local += header.m_localExtra;
  if (header.m_zip64Local) {
    Put(local, kZip64ExtraId, 2);
    Put(local, 16, 2);
    Put(local, header.m_uncompressedSize, 8);
    Put(local, header.m_compressedSize, 8);
  }

  std::string& central = m_directory;
  Put(central, kCentralHeader, 4);
  Put(central, versionMadeBy, 2);
  Put(central, versionNeeded, 2);
  Put(central, header.m_flags, 2);
  Put(central, header.m_method, 2);
  Put(central, dosDateTime, 4);
  Put(central, header.m_crc, 4);
  Put(central, Narrowed(header.m_compressedSize), 4);
  Put(central, Narrowed(header.m_uncompressedSize), 4);
  Put(central, header.m_name.size(), 2);
  Put(central, centralExtraSize, 2);
  Put(central, header.m_comment.size(), 2);
  Put(central, 0, 2);  // disk
  Put(central, header.m_internalAttributes, 2);
  Put(central, header.m_externalAttributes, 4);
  Put(central, Narrowed(offset), 4);
  central += header.m_name;
  central += header.m_centralExtra;
  if (!centralZip64.empty()) {
    Put(central, kZip64ExtraId, 2);
    Put(central, centralZip64.size(), 2);
    central += centralZip64;
  }
  central += header.m_comment;
  ++m_entryCount;
  return Append(local);
}

CZipResult<void> CZipWriter::CopyEntry(CZipReader& reader, std::size_t index) {
  if (index >= reader.m_entries.size() || index == m_leftOut) {
    return CZipError(platform::CError::System(EINVAL, "copy entry"));
  }
  const CZipEntry& entry = reader.m_entries[index];
  // An entry with a data descriptor in an archive whose new entries carry the Unicode Path field
  // is one that CreateReplacement was not told of: it would make the archive one that UnZip
  // refuses.
  if ((entry.m_flags & kDataDescriptorFlag) != 0 && m_unicodePathFields) {
    return CZipError(platform::CError::System(EINVAL, "copy entry"));
  }
  const std::string localExtra = WithoutZip64Block(entry.m_localExtra);
  const std::string centralExtra = WithoutZip64Block(entry.m_extra);
  CHeader header;
  header.m_versionMadeBy = entry.m_versionMadeBy;
  // An entry that needed 4.5 for ZIP64 fields that are dropped here needs no more than 2.0 now;
  // BeginEntry raises it again where the new archive needs them.
  const bool zip64Dropped =
      localExtra.size() != entry.m_localExtra.size() || centralExtra.size() != entry.m_extra.size();
  header.m_versionNeeded = zip64Dropped && (entry.m_versionNeeded & 0xFF) == kVersion45
                               ? AtLeast(entry.m_versionNeeded & 0xFF00, kVersion20)
                               : entry.m_versionNeeded;
  header.m_flags = entry.m_flags;
  header.m_method = entry.m_method;
  header.m_dosDateTime = entry.m_dosDateTime;
  header.m_crc = entry.m_crc;
  header.m_compressedSize = entry.m_compressedSize;
  header.m_uncompressedSize = entry.m_uncompressedSize;
  header.m_internalAttributes = static_cast<std::uint16_t>(entry.m_internalAttributes);
  header.m_externalAttributes = entry.m_externalAttributes;
  header.m_name = entry.m_name;
  header.m_localExtra = localExtra;
  header.m_centralExtra = centralExtra;
  header.m_comment = entry.m_comment;
  header.m_zip64Local = Wide(entry.m_compressedSize) || Wide(entry.m_uncompressedSize);
  if (auto begun = BeginEntry(header); !begun) {
    return begun;
  }
  // The data goes over as stored, whatever its method.
  std::vector<char> buffer(kCopyPiece);
  for (std::uint64_t at = 0; at < entry.m_compressedSize;) {
    const auto piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(entry.m_compressedSize - at, kCopyPiece));
    auto read = reader.ReadRaw(entry.m_dataOffset + at, piece, buffer.data());
    if (!read) {
      return CZipError(read.error());
    }
    if (!*read) {
      return Damaged(m_osPath);
    }
    if (auto written = Append(std::string_view(buffer.data(), piece)); !written) {
      return written;
    }
    at += piece;
  }
  // The flags are kept as they were (an encrypted entry's password check depends on bit 3), so
  // an entry announcing a data descriptor gets one.
  if ((entry.m_flags & kDataDescriptorFlag) == 0) {
    return {};
  }
  std::string descriptor;
  Put(descriptor, kDataDescriptor, 4);
  Put(descriptor, entry.m_crc, 4);
  Put(descriptor, entry.m_compressedSize, header.m_zip64Local ? 8 : 4);
  Put(descriptor, entry.m_uncompressedSize, header.m_zip64Local ? 8 : 4);
  return Append(descriptor);
}

CZipResult<void> CZipWriter::AddDeflatedEntry(const CZipNewEntry& entry, std::string_view data) {
  if (entry.m_name.size() > kField16Max) {
    return TooLarge(m_osPath);
  }
  auto deflated = Deflate(data);
  if (!deflated) {
    return CZipError(platform::CError::System(ENOMEM, "deflate"));
  }
  const std::string extra = entry.m_utf8Name.empty() || !m_unicodePathFields
                                ? std::string()
                                : UnicodePathField(entry.m_name, entry.m_utf8Name);
  CHeader header;
  header.m_versionNeeded = kVersion20;
  header.m_method = Z_DEFLATED;
  header.m_dosDateTime = entry.m_dosDateTime;
  header.m_crc = static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
  header.m_compressedSize = deflated->m_data.size();
  header.m_uncompressedSize = data.size();
  header.m_internalAttributes = deflated->m_text ? kTextAttribute : 0;
  header.m_externalAttributes = entry.m_externalAttributes;
  header.m_name = entry.m_name;
  header.m_localExtra = extra;
  header.m_centralExtra = extra;
  header.m_zip64Local = Wide(header.m_compressedSize) || Wide(header.m_uncompressedSize);
  if (auto begun = BeginEntry(header); !begun) {
    return begun;
  }
  return Append(deflated->m_data);
}

CZipResult<void> CZipWriter::Commit(const std::string& comment) {
  if (comment.size() > kField16Max) {
    return TooLarge(m_osPath);
  }
  const std::uint64_t directoryStart = m_position;
  const std::string end = ZipEndRecords(m_entryCount, m_directory.size(), directoryStart, comment);
  if (auto written = Append(m_directory); !written) {
    return written;
  }
  if (auto written = Append(end); !written) {
    return written;
  }
  if (auto flushed = Flush(); !flushed) {
    return flushed;
  }
  // The new archive replaces the old one only when it reads back whole with every entry.
  platform::CFile& file = m_replacement.File();
  std::optional<platform::CError> readFailure;
  auto check = ReadZipDirectory(
      m_position, KeepingReadFailure(readFailure,
                                     [&file](std::uint64_t offset, std::size_t size,
                                             char* buffer) -> platform::CResult<bool> {
                                       auto read = file.ReadAt(offset, buffer, size);
                                       if (!read) {
                                         return read.error();
                                       }
                                       return *read == size;
                                     }));
  if (readFailure) {
    return CZipError(*readFailure);
  }
  if (!check || check->m_entries.size() != m_entryCount || check->m_comment != comment) {
    return Damaged(m_osPath);
  }
  if (auto committed = m_replacement.Commit(); !committed) {
    return CZipError(committed.error());
  }
  return {};
}

}  // namespace zip
