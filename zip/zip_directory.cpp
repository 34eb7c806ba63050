#include "zip/zip_directory.h"

#include <algorithm>

namespace zip {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64RecordSize = 56;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

std::uint64_t Le(const char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(at[i]);
  }
  return value;
}

void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

struct CEnd {
  std::uint64_t m_count = 0;
  std::uint64_t m_size = 0;
  std::uint64_t m_offset = 0;    // as stated
  std::uint64_t m_position = 0;  // where the directory must end: the first end record
  std::string m_comment;
};

// The classic end record, found by its comment reaching exactly to the end of the file, and the
// ZIP64 record that it defers to.
std::optional<CEnd> ReadEnd(std::uint64_t fileSize, const ZipByteReader& read) {
  if (fileSize < kEndRecordSize) {
    return std::nullopt;
  }
  const std::size_t tailSize =
      static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndRecordSize + 0xFFFF));
  const std::uint64_t tailStart = fileSize - tailSize;
  std::string tail(tailSize, '\0');
  if (!read(tailStart, tailSize, tail.data())) {
    return std::nullopt;
  }
  for (std::size_t at = tailSize - kEndRecordSize + 1; at-- > 0;) {
    const char* record = tail.data() + at;
    if (Le(record, 4) != kEndRecord || at + kEndRecordSize + Le(record + 20, 2) != tailSize) {
      continue;
    }
    CEnd end;
    end.m_position = tailStart + at;
    end.m_comment.assign(record + kEndRecordSize, Le(record + 20, 2));
    const std::uint64_t disk = Le(record + 4, 2);
    const std::uint64_t directoryDisk = Le(record + 6, 2);
    const std::uint64_t countHere = Le(record + 8, 2);
    end.m_count = Le(record + 10, 2);
    end.m_size = Le(record + 12, 4);
    end.m_offset = Le(record + 16, 4);

    char locator[kLocatorSize];
    const bool zip64 = end.m_position >= kLocatorSize + kZip64RecordSize &&
                       read(end.m_position - kLocatorSize, kLocatorSize, locator) &&
                       Le(locator, 4) == kZip64Locator;
    if (!zip64) {
      // Without a ZIP64 record the values are meant as they stand: some writers put exactly
      // 65,535 entries into the classic record alone.
      if (disk != 0 || directoryDisk != 0 || countHere != end.m_count) {
        return std::nullopt;
      }
      return end;
    }
    // The ZIP64 record stands right before its locator; its own size says how long it is.
    char record64[kZip64RecordSize];
    const std::uint64_t locatorAt = end.m_position - kLocatorSize;
    if (Le(locator + 4, 4) != 0 || Le(locator + 16, 4) > 1) {
      return std::nullopt;
    }
    std::uint64_t recordAt = locatorAt - kZip64RecordSize;
    if (!read(recordAt, kZip64RecordSize, record64) || Le(record64, 4) != kZip64EndRecord ||
        Le(record64 + 4, 8) != kZip64RecordSize - 12) {
      return std::nullopt;
    }
    const std::uint64_t count64 = Le(record64 + 32, 8);
    const std::uint64_t size64 = Le(record64 + 40, 8);
    const std::uint64_t offset64 = Le(record64 + 48, 8);
    const auto agrees = [](std::uint64_t classic, std::uint64_t wide, std::uint64_t sentinel) {
      return classic == sentinel || classic == wide;
    };
    if (Le(record64 + 16, 4) != 0 || Le(record64 + 20, 4) != 0 || Le(record64 + 24, 8) != count64 ||
        disk != 0 || directoryDisk != 0 || !agrees(end.m_count, count64, 0xFFFF) ||
        !agrees(countHere, count64, 0xFFFF) || !agrees(end.m_size, size64, 0xFFFFFFFF) ||
        !agrees(end.m_offset, offset64, 0xFFFFFFFF)) {
      return std::nullopt;
    }
    end.m_count = count64;
    end.m_size = size64;
    end.m_offset = offset64;
    end.m_position = recordAt;
    return end;
  }
  return std::nullopt;
}

// Replaces the header fields that say 0xFFFFFFFF (0xFFFF for the disk) by the values of the
// record's ZIP64 extra field, in the order the format gives them.
bool ApplyZip64Extra(const std::string& extra, CZipEntry& entry, std::uint64_t& offset,
                     std::uint64_t disk) {
  const bool wantSize = entry.m_uncompressedSize == 0xFFFFFFFF;
  const bool wantCompressed = entry.m_compressedSize == 0xFFFFFFFF;
  const bool wantOffset = offset == 0xFFFFFFFF;
  if (!wantSize && !wantCompressed && !wantOffset && disk != 0xFFFF) {
    return true;
  }
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint64_t id = Le(extra.data() + at, 2);
    const std::size_t size = static_cast<std::size_t>(Le(extra.data() + at + 2, 2));
    if (at + 4 + size > extra.size()) {
      return false;
    }
    if (id == kZip64ExtraId) {
      const char* field = extra.data() + at + 4;
      std::size_t left = size;
      const auto take = [&](bool wanted, std::uint64_t& value) {
        if (!wanted) {
          return true;
        }
        if (left < 8) {
          return false;
        }
        value = Le(field, 8);
        field += 8;
        left -= 8;
        return true;
      };
      return take(wantSize, entry.m_uncompressedSize) &&
             take(wantCompressed, entry.m_compressedSize) && take(wantOffset, offset) &&
             disk != 0xFFFF;
    }
    at += 4 + size;
  }
  return false;
}

}  // namespace

ZipByteReader KeepingReadFailure(
    std::optional<platform::CError>& failure,
    std::function<platform::CResult<bool>(std::uint64_t, std::size_t, char*)> read) {
  return [&failure, read = std::move(read)](std::uint64_t offset, std::size_t size, char* buffer) {
    auto all = read(offset, size, buffer);
    if (!all) {
      if (!failure) {
        failure = all.error();
      }
      return false;
    }
    return *all;
  };
}

std::optional<CZipDirectory> ReadZipDirectory(std::uint64_t fileSize, const ZipByteReader& read) {
  auto end = ReadEnd(fileSize, read);
  if (!end || end->m_size > end->m_position || end->m_offset > end->m_position - end->m_size) {
    return std::nullopt;
  }
  // Bytes before the archive that the offsets do not count (a stub put in front unadjusted).
  const std::uint64_t shift = end->m_position - end->m_size - end->m_offset;
  const std::uint64_t directoryStart = end->m_offset + shift;
  CZipDirectory directory;
  directory.m_comment = std::move(end->m_comment);

  std::uint64_t at = directoryStart;
  char header[kCentralHeaderSize];
  while (at < end->m_position) {
    // Every record takes at least its fixed part, so the count cannot run past the size.
    if (directory.m_entries.size() >= end->m_count || end->m_position - at < kCentralHeaderSize ||
        !read(at, kCentralHeaderSize, header) || Le(header, 4) != kCentralHeader) {
      return std::nullopt;
    }
    CZipEntry entry;
    entry.m_versionMadeBy = static_cast<std::uint16_t>(Le(header + 4, 2));
    entry.m_versionNeeded = static_cast<std::uint16_t>(Le(header + 6, 2));
    entry.m_flags = static_cast<std::uint16_t>(Le(header + 8, 2));
    entry.m_method = static_cast<std::uint16_t>(Le(header + 10, 2));
    entry.m_dosDateTime = static_cast<std::uint32_t>(Le(header + 12, 4));
    entry.m_crc = static_cast<std::uint32_t>(Le(header + 16, 4));
    entry.m_compressedSize = Le(header + 20, 4);
    entry.m_uncompressedSize = Le(header + 24, 4);
    const std::size_t nameSize = static_cast<std::size_t>(Le(header + 28, 2));
    const std::size_t extraSize = static_cast<std::size_t>(Le(header + 30, 2));
    const std::size_t commentSize = static_cast<std::size_t>(Le(header + 32, 2));
    const std::uint64_t disk = Le(header + 34, 2);
    entry.m_internalAttributes = static_cast<std::uint32_t>(Le(header + 36, 2));
    entry.m_externalAttributes = static_cast<std::uint32_t>(Le(header + 38, 4));
    std::uint64_t offset = Le(header + 42, 4);
    const std::size_t variable = nameSize + extraSize + commentSize;
    if (end->m_position - at - kCentralHeaderSize < variable) {
      return std::nullopt;
    }
    std::string names(variable, '\0');
    if (!read(at + kCentralHeaderSize, variable, names.data())) {
      return std::nullopt;
    }
    entry.m_name = names.substr(0, nameSize);
    entry.m_extra = names.substr(nameSize, extraSize);
    entry.m_comment = names.substr(nameSize + extraSize);
    if (!ApplyZip64Extra(entry.m_extra, entry, offset, disk) || (disk != 0 && disk != 0xFFFF)) {
      return std::nullopt;
    }
    entry.m_localHeaderOffset = offset + shift;
    directory.m_entries.push_back(std::move(entry));
    at += kCentralHeaderSize + variable;
  }
  if (at != end->m_position || directory.m_entries.size() != end->m_count) {
    return std::nullopt;
  }

  // Each entry's local header and data lie before the directory, apart from every other's.
  char local[kLocalHeaderSize];
  for (CZipEntry& entry : directory.m_entries) {
    if (entry.m_localHeaderOffset > directoryStart ||
        directoryStart - entry.m_localHeaderOffset < kLocalHeaderSize ||
        !read(entry.m_localHeaderOffset, kLocalHeaderSize, local) || Le(local, 4) != kLocalHeader) {
      return std::nullopt;
    }
    const std::size_t nameSize = static_cast<std::size_t>(Le(local + 26, 2));
    const std::size_t extraSize = static_cast<std::size_t>(Le(local + 28, 2));
    entry.m_dataOffset = entry.m_localHeaderOffset + kLocalHeaderSize + nameSize + extraSize;
    if (entry.m_dataOffset > directoryStart ||
        directoryStart - entry.m_dataOffset < entry.m_compressedSize) {
      return std::nullopt;
    }
    entry.m_localExtra.resize(extraSize);
    if (!read(entry.m_localHeaderOffset + kLocalHeaderSize + nameSize, extraSize,
              entry.m_localExtra.data())) {
      return std::nullopt;
    }
  }
  std::vector<const CZipEntry*> byOffset;
  for (const CZipEntry& entry : directory.m_entries) {
    byOffset.push_back(&entry);
  }
  std::sort(byOffset.begin(), byOffset.end(), [](const CZipEntry* a, const CZipEntry* b) {
    return a->m_localHeaderOffset < b->m_localHeaderOffset;
  });
  for (std::size_t i = 1; i < byOffset.size(); ++i) {
    if (byOffset[i - 1]->m_dataOffset + byOffset[i - 1]->m_compressedSize >
        byOffset[i]->m_localHeaderOffset) {
      return std::nullopt;
    }
  }
  directory.m_prefixSize =
      byOffset.empty() ? directoryStart : byOffset.front()->m_localHeaderOffset;
  return directory;
}

std::string ZipEndRecords(std::uint64_t count, std::uint64_t size, std::uint64_t offset,
                          const std::string& comment) {
  std::string out;
  if (count >= 0xFFFF || size >= 0xFFFFFFFF || offset >= 0xFFFFFFFF) {
    const std::uint64_t recordAt = offset + size;
    Put(out, kZip64EndRecord, 4);
    Put(out, kZip64RecordSize - 12, 8);
    Put(out, 45, 2);  // made by: version 4.5
    Put(out, 45, 2);  // needed to extract
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, count, 8);
    Put(out, count, 8);
    Put(out, size, 8);
    Put(out, offset, 8);
    Put(out, kZip64Locator, 4);
    Put(out, 0, 4);
    Put(out, recordAt, 8);
    Put(out, 1, 4);
  }
  Put(out, kEndRecord, 4);
  Put(out, 0, 2);
  Put(out, 0, 2);
  Put(out, std::min<std::uint64_t>(count, 0xFFFF), 2);
  Put(out, std::min<std::uint64_t>(count, 0xFFFF), 2);
  Put(out, std::min<std::uint64_t>(size, 0xFFFFFFFF), 4);
  Put(out, std::min<std::uint64_t>(offset, 0xFFFFFFFF), 4);
  Put(out, comment.size(), 2);
  out += comment;
  return out;
}

}  // namespace zip
