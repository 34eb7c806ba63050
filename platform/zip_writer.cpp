#include "platform/zip_writer.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/zip_descriptor_io.h"

namespace platform {

namespace {

constexpr std::uint16_t kDataDescriptorFlag = 0x0008;
constexpr unsigned kZip64ExtraId = 0x0001;
constexpr std::size_t kCopyPiece = 64 * 1024;

zipFile Archive(void* archive) {
  return static_cast<zipFile>(archive);
}

CError ZipError(int status) {
  return {CError::Source::Zip, status};
}

// The kit writes its own Zip64 blocks where they are needed; a copied one would be a second.
// The blocks are walked here rather than by the kit's zipRemoveExtraInfoBlock, which reads past
// the field when a block claims more bytes than the field holds; such a tail is kept as it is.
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

}  // namespace

std::uint32_t MsDosDateTime(const CLocalTime& time) {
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

CResult<CZipWriter> CZipWriter::CreateReplacement(const CZipReader& original) {
  struct stat status {};
  if (fstat(original.m_descriptor.Get(), &status) != 0) {
    return CError::FromErrno();
  }
  auto temporary = CTemporaryFile::CreateBeside(original.m_osPath);
  if (!temporary) {
    return temporary.error();
  }
  CZipWriter writer(std::move(*temporary));
  writer.m_targetPath = original.m_osPath;
  writer.m_targetMode = status.st_mode & 07777;
  writer.m_targetOwner = status.st_uid;
  writer.m_targetGroup = status.st_gid;
  zlib_filefunc64_def functions = DescriptorFileFunctions();
  const CKitFile kitFile{writer.m_temporary.File().Descriptor()};
  writer.m_archive.reset(zipOpen2_64(&kitFile, APPEND_STATUS_CREATE, nullptr, &functions));
  writer.m_stream = kitFile.m_stream;
  if (!writer.m_archive) {
    return ZipError(ZIP_ERRNO);
  }
  return writer;
}

void CZipWriter::CArchiveCloser::operator()(void* archive) const {
  zipClose(Archive(archive), nullptr);
}

CResult<void> CZipWriter::CopyEntry(CZipReader& reader, std::size_t index) {
  if (!m_archive) {
    return ZipError(ZIP_PARAMERROR);
  }
  if (auto found = reader.GoToEntry(index); !found) {
    return found;
  }
  const CZipEntry& entry = reader.m_entries[index];
  // The kit writes names and comments as C strings.
  if (entry.m_name.find('\0') != std::string::npos ||
      entry.m_comment.find('\0') != std::string::npos) {
    return ZipError(kZipUnsupportedEntry);
  }
  unzFile source = static_cast<unzFile>(reader.m_archive.get());
  int method = 0;
  int level = 0;
  if (int status = unzOpenCurrentFile2(source, &method, &level, 1); status != UNZ_OK) {
    return ZipError(status);
  }
  std::string localExtra(
      static_cast<std::size_t>(std::max(0, unzGetLocalExtrafield(source, nullptr, 0))), '\0');
  bool copied =
      unzGetLocalExtrafield(source, localExtra.data(), static_cast<unsigned>(localExtra.size())) ==
      static_cast<int>(localExtra.size());
  localExtra = WithoutZip64Block(localExtra);
  const std::string centralExtra = WithoutZip64Block(entry.m_extra);

  zip_fileinfo info{};
  info.dosDate = entry.m_dosDateTime;
  info.internal_fa = entry.m_internalAttributes;
  info.external_fa = entry.m_externalAttributes;
  const bool zip64 =
      entry.m_uncompressedSize >= 0xFFFFFFFFu || entry.m_compressedSize >= 0xFFFFFFFFu;
  zipFile target = Archive(m_archive.get());
  copied = copied && zipOpenNewFileInZip4_64(
                         target, entry.m_name.c_str(), &info, localExtra.data(),
                         static_cast<uInt>(localExtra.size()), centralExtra.data(),
                         static_cast<uInt>(centralExtra.size()),
                         entry.m_comment.empty() ? nullptr : entry.m_comment.c_str(), method,
                         Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                         entry.m_versionMadeBy, entry.m_flags, zip64 ? 1 : 0) == ZIP_OK;
  std::vector<char> buffer(kCopyPiece);
  std::uint64_t total = 0;
  while (copied) {
    const int count =
        unzReadCurrentFile(source, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (count < 0) {
      copied = false;
    } else if (count == 0) {
      break;
    } else {
      copied = zipWriteInFileInZip(target, buffer.data(), static_cast<unsigned>(count)) == ZIP_OK;
      total += static_cast<std::uint64_t>(count);
    }
  }
  copied = copied && total == entry.m_compressedSize;
  unzCloseCurrentFile(source);
  copied =
      zipCloseFileInZipRaw64(target, entry.m_uncompressedSize, entry.m_crc) == ZIP_OK && copied;
  // The flags are kept as they were (an encrypted entry's password check depends on bit 3), so
  // an entry announcing a data descriptor gets one; the kit writes none itself.
  if (!copied ||
      ((entry.m_flags & kDataDescriptorFlag) != 0 && !WriteDataDescriptor(entry, zip64))) {
    return ZipError(kZipDamagedEntry);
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

CResult<void> CZipWriter::AddDeflatedEntry(const CZipNewEntry& entry, std::string_view data) {
  if (!m_archive || entry.m_name.find('\0') != std::string::npos) {
    return ZipError(ZIP_PARAMERROR);
  }
  zip_fileinfo info{};
  info.dosDate = entry.m_dosDateTime;
  info.external_fa = entry.m_externalAttributes;
  zipFile target = Archive(m_archive.get());
  if (zipOpenNewFileInZip4_64(target, entry.m_name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8,
                              Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0,
                              data.size() >= 0xFFFFFFFFu ? 1 : 0) != ZIP_OK) {
    return ZipError(ZIP_PARAMERROR);
  }
  int written = ZIP_OK;
  while (written == ZIP_OK && !data.empty()) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(data.size(), 1 << 30));
    written = zipWriteInFileInZip(target, data.data(), piece);
    data.remove_prefix(piece);
  }
  const int closed = zipCloseFileInZip(target);
  if (written != ZIP_OK || closed != ZIP_OK) {
    return ZipError(written != ZIP_OK ? written : closed);
  }
  return {};
}

CResult<void> CZipWriter::Commit(const std::string& comment) {
  if (!m_archive) {
    return ZipError(ZIP_PARAMERROR);
  }
  const int closed =
      zipClose(Archive(m_archive.release()), comment.empty() ? nullptr : comment.c_str());
  if (closed != ZIP_OK) {
    return ZipError(closed);
  }
  // Owner and group can only be kept by a privileged process; the permission bits always.
  const int descriptor = m_temporary.File().Descriptor();
  if (fchown(descriptor, m_targetOwner, m_targetGroup) != 0) {
    // Not privileged: the new file belongs to this process's user, as any file it creates.
  }
  if (fchmod(descriptor, m_targetMode) != 0 || fsync(descriptor) != 0) {
    return CError::FromErrno();
  }
  return m_temporary.CommitOver(m_targetPath);
}

}  // namespace platform
