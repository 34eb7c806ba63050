#include "tests/support/raw_zip.h"

#include <zlib.h>

#include <stdexcept>

namespace {

void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

std::string Deflate(const std::string& data, int flush, z_stream& stream) {
  std::string out(deflateBound(&stream, data.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, flush);
  out.resize(out.size() - stream.avail_out);
  return out;
}

std::string ZipExtra(const CRawZipEntry& entry, std::uint64_t offset, bool central) {
  if (!entry.m_zip64) {
    return {};
  }
  std::string extra;
  Put(extra, 0x0001, 2);
  Put(extra, central ? 24 : 16, 2);
  Put(extra, entry.m_uncompressedSize, 8);
  Put(extra, entry.m_data.size(), 8);
  if (central) {
    Put(extra, offset, 8);
  }
  return extra;
}

std::uint16_t VersionNeeded(const CRawZipEntry& entry) {
  return entry.m_versionNeeded.value_or(entry.m_zip64 ? 45 : 20);
}

}  // namespace

std::string BuildRawZip(const CRawZip& archive) {
  std::string out = archive.m_prefix;
  std::vector<std::uint64_t> offsets;
  for (const CRawZipEntry& entry : archive.m_entries) {
    offsets.push_back(out.size());
    const std::string extra = ZipExtra(entry, 0, false);
    Put(out, 0x04034b50, 4);
    Put(out, VersionNeeded(entry), 2);
    Put(out, 0, 2);  // flags
    Put(out, entry.m_method, 2);
    Put(out, 0x21, 4);  // 1980-01-01 00:00
    Put(out, entry.m_crc, 4);
    Put(out, entry.m_zip64 ? 0xFFFFFFFFu : entry.m_data.size(), 4);
    Put(out, entry.m_zip64 ? 0xFFFFFFFFu : entry.m_uncompressedSize, 4);
    Put(out, entry.m_name.size(), 2);
    Put(out, extra.size(), 2);
    out += entry.m_name + extra + entry.m_data;
  }
  const std::uint64_t directoryStart = out.size();
  auto central = [&](const std::string& name, std::size_t index) {
    const CRawZipEntry& entry = archive.m_entries.at(index);
    const std::string extra = ZipExtra(entry, offsets[index], true);
    Put(out, 0x02014b50, 4);
    Put(out, entry.m_versionMadeBy, 2);
    Put(out, VersionNeeded(entry), 2);
    Put(out, 0, 2);
    Put(out, entry.m_method, 2);
    Put(out, 0x21, 4);
    Put(out, entry.m_crc, 4);
    Put(out, entry.m_zip64 ? 0xFFFFFFFFu : entry.m_data.size(), 4);
    Put(out, entry.m_zip64 ? 0xFFFFFFFFu : entry.m_uncompressedSize, 4);
    Put(out, name.size(), 2);
    Put(out, extra.size(), 2);
    Put(out, 0, 2);  // comment
    Put(out, 0, 2);  // disk
    Put(out, 0, 2);  // internal attributes
    Put(out, entry.m_externalAttributes, 4);
    Put(out, entry.m_zip64 ? 0xFFFFFFFFu : offsets[index], 4);
    out += name + extra;
  };
  for (std::size_t i = 0; i < archive.m_entries.size(); ++i) {
    central(archive.m_entries[i].m_name, i);
  }
  for (const auto& [name, index] : archive.m_aliases) {
    central(name, index);
  }
  const std::uint64_t directorySize = out.size() - directoryStart;
  const std::uint64_t count =
      archive.m_statedCount.value_or(archive.m_entries.size() + archive.m_aliases.size());
  if (archive.m_zip64End) {
    const std::uint64_t recordStart = out.size();
    Put(out, 0x06064b50, 4);
    Put(out, 44, 8);
    Put(out, 45, 2);
    Put(out, 45, 2);
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, count, 8);
    Put(out, count, 8);
    Put(out, directorySize, 8);
    Put(out, directoryStart, 8);
    Put(out, 0x07064b50, 4);
    Put(out, 0, 4);
    Put(out, recordStart, 8);
    Put(out, 1, 4);
  }
  Put(out, 0x06054b50, 4);
  Put(out, 0, 2);
  Put(out, 0, 2);
  Put(out, archive.m_zip64End ? 0xFFFF : count, 2);
  Put(out, archive.m_zip64End ? 0xFFFF : count, 2);
  Put(out, archive.m_zip64End ? 0xFFFFFFFFu : directorySize, 4);
  Put(out, archive.m_zip64End ? 0xFFFFFFFFu : directoryStart, 4);
  Put(out, archive.m_comment.size(), 2);
  out += archive.m_comment;
  return out;
}

CRawZipEntry StoredZipEntry(const std::string& name, const std::string& data) {
  CRawZipEntry entry;
  entry.m_name = name;
  entry.m_data = data;
  entry.m_crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  entry.m_uncompressedSize = data.size();
  return entry;
}

CRawZipEntry DeflatedZipEntry(const std::string& name, const std::string& data) {
  CRawZipEntry entry = StoredZipEntry(name, data);
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  entry.m_method = 8;
  entry.m_data = Deflate(data, Z_FINISH, stream);
  deflateEnd(&stream);
  return entry;
}

CRawZipEntry ZeroBombZipEntry(const std::string& name, std::uint64_t size) {
  constexpr std::uint64_t kBlock = 1 << 20;
  if (size == 0 || size % kBlock != 0) {
    throw std::invalid_argument("ZeroBombZipEntry: whole mebibytes only");
  }
  const std::string zeros(kBlock, '\0');
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // After a full flush nothing refers back past it, so the same bytes decode to the same
  // mebibyte wherever they stand.
  const std::string block = Deflate(zeros, Z_FULL_FLUSH, stream);
  const std::string last = Deflate(zeros, Z_FINISH, stream);
  deflateEnd(&stream);
  CRawZipEntry entry;
  entry.m_name = name;
  entry.m_method = 8;
  const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kBlock);
  uLong crc = blockCrc;
  for (std::uint64_t i = 1; i < size / kBlock; ++i) {
    entry.m_data += block;
    crc = crc32_combine(crc, blockCrc, kBlock);
  }
  entry.m_data += last;
  entry.m_crc = static_cast<std::uint32_t>(crc);
  entry.m_uncompressedSize = size;
  entry.m_zip64 = size >= 0xFFFFFFFFu;
  return entry;
}
