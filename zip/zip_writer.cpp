#include "zip/zip_writer.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/file_replacement.h"
#include "zip/unicode_path.h"
#include "zip/zip_descriptor_io.h"
#include "zip/zip_directory.h"

namespace zip {

namespace {

constexpr std::uint16_t kDataDescriptorFlag = 0x0008;
constexpr unsigned kZip64ExtraId = 0x0001;
constexpr std::size_t kCopyPiece = 64 * 1024;

zipFile Archive(void* archive) {
  return static_cast<zipFile>(archive);
}

platform::CError ZipError(int status) {
  return {platform::CError::Source::Zip, status, "write archive"};
}

// The kit writes its own Zip64 blocks where they are needed; a copied one would be a second.
// The blocks are walked here rather than by the kit's zipRemoveExtraInfoBlock, which in minizip
// 1.1 (Debian 12's libminizip1 1.1-8) reads past the field when a block claims more bytes than
// the field holds; such a tail is kept as it is. The walk can give way to that call once it
// stops at the field's end, as long as it keeps such a tail too.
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

bool ReadAt(int descriptor, std::uint64_t offset, std::size_t size, char* buffer) {
  return pread(descriptor, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// Works around the end records that minizip 1.1 (Debian 12's libminizip1 1.1-8) writes in
// zipClose: for exactly 65,535 entries it marks the count as kept in a ZIP64 end record that it
// then leaves out, and it takes the archive comment as a C string, which cuts it at a zero byte.
// The kit is closed without a comment; its central directory starts at `directoryStart` with
// `entryCount` headers, and everything after it is replaced by our end records with the whole
// `comment`. Can go, with zipClose given the comment, once the kit writes the ZIP64 end record
// for 65,535 entries and takes the comment with its length.
platform::CResult<void> ReplaceKitEndRecords(int descriptor, std::uint64_t directoryStart,
                                             std::uint64_t entryCount, const std::string& comment) {
  std::uint64_t directoryEnd = directoryStart;
  for (std::uint64_t i = 0; i < entryCount; ++i) {
    char header[46];
    if (!ReadAt(descriptor, directoryEnd, sizeof header, header)) {
      return ZipError(platform::kZipDamagedEntry);
    }
    const auto field = [&](int at) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(header[at])) |
             (static_cast<std::uint64_t>(static_cast<unsigned char>(header[at + 1])) << 8);
    };
    directoryEnd += sizeof header + field(28) + field(30) + field(32);
  }
  const std::string end =
      ZipEndRecords(entryCount, directoryEnd - directoryStart, directoryStart, comment);
  if (ftruncate(descriptor, static_cast<off_t>(directoryEnd)) != 0 ||
      pwrite(descriptor, end.data(), end.size(), static_cast<off_t>(directoryEnd)) !=
          static_cast<ssize_t>(end.size())) {
    return platform::CError::FromErrno("write archive");
  }
  return {};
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

platform::CResult<CZipWriter> CZipWriter::CreateReplacement(const CZipReader& original) {
  // The new archive is made while the old one is read: in place, it is copied over at the end.
  auto replacement =
      platform::CFileReplacement::Begin(original.m_osPath, platform::InPlaceWriting::AfterStaging);
  if (!replacement) {
    return replacement.error();
  }
  CZipWriter writer(std::move(*replacement));
  // The bytes before the first entry (a self-extracting stub) stay in front of the new entries.
  std::vector<char> buffer(kCopyPiece);
  for (std::uint64_t at = 0; at < original.PrefixSize();) {
    const auto piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(original.PrefixSize() - at, kCopyPiece));
    if (!original.ReadRaw(at, piece, buffer.data())) {
      return ZipError(platform::kZipDamagedEntry);
    }
    if (auto written = writer.m_replacement.File().Write(std::string_view(buffer.data(), piece));
        !written) {
      return written.error();
    }
    at += piece;
  }
  zlib_filefunc64_def functions = DescriptorFileFunctions();
  const CKitFile kitFile{writer.m_replacement.File().Descriptor()};
  // After the prefix; the offsets the kit writes count from the file's start.
  writer.m_archive.reset(zipOpen2_64(&kitFile, APPEND_STATUS_CREATEAFTER, nullptr, &functions));
  writer.m_stream = kitFile.m_stream;
  if (!writer.m_archive) {
    return ZipError(ZIP_ERRNO);
  }
  return writer;
}

void CZipWriter::CArchiveCloser::operator()(void* archive) const {
  zipClose(Archive(archive), nullptr);
}

platform::CResult<void> CZipWriter::CopyEntry(CZipReader& reader, std::size_t index) {
  if (!m_archive || index >= reader.m_entries.size()) {
    return ZipError(ZIP_PARAMERROR);
  }
  const CZipEntry& entry = reader.m_entries[index];
  // The kit writes names and comments as C strings.
  if (entry.m_name.find('\0') != std::string::npos ||
      entry.m_comment.find('\0') != std::string::npos) {
    return ZipError(platform::kZipUnsupportedEntry);
  }
  const std::string localExtra = WithoutZip64Block(entry.m_localExtra);
  const std::string centralExtra = WithoutZip64Block(entry.m_extra);

  zip_fileinfo info{};
  info.dosDate = entry.m_dosDateTime;
  info.internal_fa = entry.m_internalAttributes;
  info.external_fa = entry.m_externalAttributes;
  const bool zip64 =
      entry.m_uncompressedSize >= 0xFFFFFFFFu || entry.m_compressedSize >= 0xFFFFFFFFu;
  zipFile target = Archive(m_archive.get());
  bool copied = zipOpenNewFileInZip4_64(target, entry.m_name.c_str(), &info, localExtra.data(),
                                        static_cast<uInt>(localExtra.size()), centralExtra.data(),
                                        static_cast<uInt>(centralExtra.size()),
                                        entry.m_comment.empty() ? nullptr : entry.m_comment.c_str(),
                                        entry.m_method, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8,
                                        Z_DEFAULT_STRATEGY, nullptr, 0, entry.m_versionMadeBy,
                                        entry.m_flags, zip64 ? 1 : 0) == ZIP_OK;
  // The data goes over as stored, whatever its method.
  std::vector<char> buffer(kCopyPiece);
  for (std::uint64_t at = 0; copied && at < entry.m_compressedSize;) {
    const auto piece =
        static_cast<unsigned>(std::min<std::uint64_t>(entry.m_compressedSize - at, kCopyPiece));
    copied = reader.ReadRaw(entry.m_dataOffset + at, piece, buffer.data()) &&
             zipWriteInFileInZip(target, buffer.data(), piece) == ZIP_OK;
    at += piece;
  }
  copied =
      zipCloseFileInZipRaw64(target, entry.m_uncompressedSize, entry.m_crc) == ZIP_OK && copied;
  ++m_entryCount;
  // The flags are kept as they were (an encrypted entry's password check depends on bit 3), so
  // an entry announcing a data descriptor gets one.
  m_dataDescriptorCopied = m_dataDescriptorCopied || (entry.m_flags & kDataDescriptorFlag) != 0;
  if (!copied ||
      ((entry.m_flags & kDataDescriptorFlag) != 0 && !WriteDataDescriptor(entry, zip64))) {
    return ZipError(platform::kZipDamagedEntry);
  }
  return {};
}

bool CZipWriter::WriteDataDescriptor(const CZipEntry& entry, bool zip64) {
  std::string descriptor = "PK\x07\x08";
  auto put = [&](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      descriptor += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
  };
  put(entry.m_crc, 4);
  put(entry.m_compressedSize, zip64 ? 8 : 4);
  put(entry.m_uncompressedSize, zip64 ? 8 : 4);
  // Between two entries the kit's stream stands just past the data it wrote last.
  return m_stream != nullptr &&
         std::fwrite(descriptor.data(), 1, descriptor.size(), m_stream) == descriptor.size();
}

platform::CResult<void> CZipWriter::AddDeflatedEntry(const CZipNewEntry& entry,
                                                     std::string_view data) {
  if (!m_archive || entry.m_name.find('\0') != std::string::npos) {
    return ZipError(ZIP_PARAMERROR);
  }
  zip_fileinfo info{};
  info.dosDate = entry.m_dosDateTime;
  info.external_fa = entry.m_externalAttributes;
  const std::string extra = entry.m_utf8Name.empty() || m_dataDescriptorCopied
                                ? std::string()
                                : UnicodePathField(entry.m_name, entry.m_utf8Name);
  zipFile target = Archive(m_archive.get());
  if (zipOpenNewFileInZip4_64(target, entry.m_name.c_str(), &info, extra.data(),
                              static_cast<uInt>(extra.size()), extra.data(),
                              static_cast<uInt>(extra.size()), nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr,
                              0, 0, 0, data.size() >= 0xFFFFFFFFu ? 1 : 0) != ZIP_OK) {
    return ZipError(ZIP_PARAMERROR);
  }
  int written = ZIP_OK;
  while (written == ZIP_OK && !data.empty()) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(data.size(), 1 << 30));
    written = zipWriteInFileInZip(target, data.data(), piece);
    data.remove_prefix(piece);
  }
  ++m_entryCount;
  const int closed = zipCloseFileInZip(target);
  if (written != ZIP_OK || closed != ZIP_OK) {
    return ZipError(written != ZIP_OK ? written : closed);
  }
  return {};
}

platform::CResult<void> CZipWriter::Commit(const std::string& comment) {
  if (!m_archive || m_stream == nullptr || comment.size() > 0xFFFF) {
    return ZipError(ZIP_PARAMERROR);
  }
  // Between entries the kit's stream stands where its central directory is going to start.
  const off_t directoryStart = ftello(m_stream);
  const int closed = zipClose(Archive(m_archive.release()), nullptr);
  m_stream = nullptr;
  if (closed != ZIP_OK) {
    return ZipError(closed);
  }
  if (directoryStart < 0) {
    return ZipError(ZIP_ERRNO);
  }
  const int descriptor = m_replacement.File().Descriptor();
  if (auto replaced = ReplaceKitEndRecords(descriptor, static_cast<std::uint64_t>(directoryStart),
                                           m_entryCount, comment);
      !replaced) {
    return replaced;
  }
  const auto readAt = [descriptor](std::uint64_t offset, std::size_t size, char* buffer) {
    return ReadAt(descriptor, offset, size, buffer);
  };
  // The new archive replaces the old one only when it reads back whole with every entry.
  struct stat written {};
  if (fstat(descriptor, &written) != 0) {
    return platform::CError::FromErrno("fstat");
  }
  auto check = ReadZipDirectory(static_cast<std::uint64_t>(written.st_size), readAt);
  if (!check || check->m_entries.size() != m_entryCount || check->m_comment != comment) {
    return ZipError(platform::kZipDamagedEntry);
  }
  return m_replacement.Commit();
}

}  // namespace zip
