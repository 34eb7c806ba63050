#include "platform/zip_reader.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/bounded_append.h"
#include "platform/file.h"
#include "platform/zip_descriptor_io.h"

namespace platform {

namespace {

unzFile Archive(void* archive) {
  return static_cast<unzFile>(archive);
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

  zlib_filefunc64_def functions = DescriptorFileFunctions();
  const CKitFile kitFile{reader.m_descriptor};
  reader.m_archive = unzOpen2_64(&kitFile, &functions);
  if (reader.m_archive == nullptr) {
    return std::nullopt;
  }
  unzFile archive = Archive(reader.m_archive);
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) {
    return std::nullopt;
  }
  reader.m_comment.resize(global.size_comment);
  if (global.size_comment > 0 &&
      unzGetGlobalComment(archive, reader.m_comment.data(), global.size_comment + 1) < 0) {
    return std::nullopt;
  }
  for (int status = unzGoToFirstFile(archive); status != UNZ_END_OF_LIST_OF_FILE;
       status = unzGoToNextFile(archive)) {
    if (status != UNZ_OK) {
      return std::nullopt;
    }
    auto entry = CurrentEntry(archive);
    unz64_file_pos position{};
    if (!entry || unzGetFilePos64(archive, &position) != UNZ_OK) {
      return std::nullopt;
    }
    reader.m_entries.push_back(std::move(*entry));
    reader.m_positions.emplace_back(position.pos_in_zip_directory, position.num_of_file);
  }
  return reader;
}

CZipReader::CZipReader(CZipReader&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_archive(std::exchange(other.m_archive, nullptr)),
      m_osPath(std::move(other.m_osPath)),
      m_entries(std::move(other.m_entries)),
      m_positions(std::move(other.m_positions)),
      m_comment(std::move(other.m_comment)) {}

CZipReader& CZipReader::operator=(CZipReader&& other) noexcept {
  if (this != &other) {
    Close();
    m_descriptor = std::exchange(other.m_descriptor, -1);
    m_archive = std::exchange(other.m_archive, nullptr);
    m_osPath = std::move(other.m_osPath);
    m_entries = std::move(other.m_entries);
    m_positions = std::move(other.m_positions);
    m_comment = std::move(other.m_comment);
  }
  return *this;
}

CZipReader::~CZipReader() {
  Close();
}

void CZipReader::Close() {
  if (m_archive != nullptr) {
    unzClose(Archive(m_archive));
    m_archive = nullptr;
  }
  if (m_descriptor >= 0) {
    close(m_descriptor);
    m_descriptor = -1;
  }
}

bool CZipReader::GoToEntry(std::size_t index) {
  if (index >= m_positions.size()) {
    return false;
  }
  unz64_file_pos position{m_positions[index].first, m_positions[index].second};
  return unzGoToFilePos64(Archive(m_archive), &position) == UNZ_OK;
}

std::optional<std::string> CZipReader::ReadEntry(std::size_t index, std::size_t limit) {
  if (!GoToEntry(index)) {
    return std::nullopt;
  }
  const CZipEntry& entry = m_entries[index];
  // No password is ever given, and the kit would read the encrypted bytes as if they were not.
  if (entry.Encrypted() || (entry.m_method != 0 && entry.m_method != Z_DEFLATED)) {
    return std::nullopt;
  }
  unzFile archive = Archive(m_archive);
  if (unzOpenCurrentFile(archive) != UNZ_OK) {
    return std::nullopt;
  }
  // The sizes in the headers are the archive's word only: the data is read in pieces until it
  // ends, and given up past the limit.
  constexpr std::size_t kPiece = 1 << 20;
  std::string data;
  std::string piece(kPiece, '\0');
  bool read = true;
  for (;;) {
    const int count = unzReadCurrentFile(archive, piece.data(), static_cast<unsigned>(kPiece));
    if (count <= 0) {
      read = count == 0;
      break;
    }
    try {
      if (!AppendWithinLimit(data, std::string_view(piece).substr(0, count), limit)) {
        read = false;
        break;
      }
    } catch (const std::exception&) {
      read = false;
      break;
    }
  }
  // Closing compares the CRC of everything read with the header's; the kit also stops at the
  // header's uncompressed size, so a shorter entry fails here.
  const int closed = unzCloseCurrentFile(archive);
  if (!read || closed != UNZ_OK || data.size() != entry.m_uncompressedSize) {
    return std::nullopt;
  }
  return data;
}

}  // namespace platform
