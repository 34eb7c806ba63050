#include "platform/zip_reader.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/file.h"
#include "platform/zip_descriptor_io.h"

namespace platform {

namespace {

unzFile Archive(void* archive) {
  return static_cast<unzFile>(archive);
}

CError ZipError(int status) {
  return {CError::Source::Zip, status};
}

// The entry the kit stands on, with its name, extra field and comment.
std::optional<CZipEntry> CurrentEntry(unzFile archive) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  CZipEntry entry;
  entry.m_name.resize(info.size_filename);
  entry.m_extra.resize(info.size_file_extra);
  entry.m_comment.resize(info.size_file_comment);
  if (unzGetCurrentFileInfo64(archive, &info, entry.m_name.data(), entry.m_name.size(),
                              entry.m_extra.data(), entry.m_extra.size(), entry.m_comment.data(),
                              entry.m_comment.size()) != UNZ_OK) {
    return std::nullopt;
  }
  entry.m_flags = static_cast<std::uint16_t>(info.flag);
  entry.m_method = static_cast<std::uint16_t>(info.compression_method);
  entry.m_versionMadeBy = static_cast<std::uint16_t>(info.version);
  entry.m_dosDateTime = static_cast<std::uint32_t>(info.dosDate);
  entry.m_crc = static_cast<std::uint32_t>(info.crc);
  entry.m_compressedSize = info.compressed_size;
  entry.m_uncompressedSize = info.uncompressed_size;
  entry.m_internalAttributes = static_cast<std::uint32_t>(info.internal_fa);
  entry.m_externalAttributes = static_cast<std::uint32_t>(info.external_fa);
  return entry;
}

}  // namespace

CResult<CZipReader> CZipReader::Open(const std::string& path, Access access) {
  CZipReader reader;
  reader.m_osPath = ResolvedOsPath(path);
  if (reader.m_osPath.empty()) {
    return CError::System(ENOENT);
  }
  const bool update = access == Access::Update;
  // Non-blocking, so that a FIFO does not wait for a writer before it is found not to be a file.
  auto descriptor = CDescriptor::Open(reader.m_osPath, (update ? O_RDWR : O_RDONLY) | O_NONBLOCK);
  if (!descriptor) {
    return descriptor.error();
  }
  reader.m_descriptor = std::move(*descriptor);
  const int openedFile = reader.m_descriptor.Get();
  struct stat opened {};
  struct stat named {};
  if (fstat(openedFile, &opened) != 0 || fcntl(openedFile, F_SETFL, 0) != 0) {
    return CError::FromErrno();
  }
  if (!S_ISREG(opened.st_mode)) {
    return ZipError(kZipNotAnArchive);
  }
  // Readers share the file, an update has it alone; the locks bind the programs of this system.
  if (flock(openedFile, (update ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    return CError::FromErrno();
  }
  // An update that replaced the file between our open and our lock would be lost by ours.
  if (update && (stat(reader.m_osPath.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
                 named.st_dev != opened.st_dev)) {
    return CError::System(EWOULDBLOCK);
  }

  zlib_filefunc64_def functions = DescriptorFileFunctions();
  const CKitFile kitFile{openedFile};
  reader.m_archive.reset(unzOpen2_64(&kitFile, &functions));
  if (!reader.m_archive) {
    return ZipError(kZipNotAnArchive);
  }
  unzFile archive = Archive(reader.m_archive.get());
  unz_global_info64 global{};
  if (int status = unzGetGlobalInfo64(archive, &global); status != UNZ_OK) {
    return ZipError(status);
  }
  reader.m_comment.resize(global.size_comment);
  if (global.size_comment > 0 &&
      unzGetGlobalComment(archive, reader.m_comment.data(), global.size_comment + 1) < 0) {
    return ZipError(UNZ_BADZIPFILE);
  }
  for (int status = unzGoToFirstFile(archive); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(archive)) {
    if (status != UNZ_OK) {
      return ZipError(status);
    }
    auto entry = CurrentEntry(archive);
    unz64_file_pos position{};
    if (!entry || unzGetFilePos64(archive, &position) != UNZ_OK) {
      return ZipError(UNZ_BADZIPFILE);
    }
    reader.m_entries.push_back(std::move(*entry));
    reader.m_positions.emplace_back(position.pos_in_zip_directory, position.num_of_file);
  }
  return reader;
}

void CZipReader::CArchiveCloser::operator()(void* archive) const {
  unzClose(Archive(archive));
}

CResult<void> CZipReader::GoToEntry(std::size_t index) {
  if (index >= m_positions.size()) {
    return ZipError(UNZ_PARAMERROR);
  }
  unz64_file_pos position{m_positions[index].first, m_positions[index].second};
  if (int status = unzGoToFilePos64(Archive(m_archive.get()), &position); status != UNZ_OK) {
    return ZipError(status);
  }
  return {};
}

CResult<std::string> CZipReader::ReadEntry(std::size_t index) {
  if (auto found = GoToEntry(index); !found) {
    return found.error();
  }
  const CZipEntry& entry = m_entries[index];
  // No password is ever given, and the kit would read the encrypted bytes as if they were not.
  if (entry.Encrypted() || (entry.m_method != 0 && entry.m_method != Z_DEFLATED)) {
    return ZipError(kZipUnsupportedEntry);
  }
  unzFile archive = Archive(m_archive.get());
  if (int status = unzOpenCurrentFile(archive); status != UNZ_OK) {
    return ZipError(status);
  }
  std::string data;
  try {
    data.resize(entry.m_uncompressedSize);
  } catch (const std::exception&) {
    unzCloseCurrentFile(archive);
    return CError::System(ENOMEM);
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(data.size() - done, 1 << 20));
    const int count = unzReadCurrentFile(archive, data.data() + done, piece);
    if (count <= 0) {
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  // Closing compares the CRC of everything read with the header's.
  const int closed = unzCloseCurrentFile(archive);
  if (done != data.size() || closed != UNZ_OK) {
    return ZipError(closed != UNZ_OK ? closed : kZipDamagedEntry);
  }
  return data;
}

}  // namespace platform
