#include "zip/unicode_path.h"

#include <zlib.h>

#include <cstdint>

namespace zip {

namespace {

constexpr std::uint16_t kUnicodePathId = 0x7075;
constexpr unsigned char kVersion = 1;
constexpr std::size_t kBlockHeaderSize = 4;
constexpr std::size_t kFixedSize = 5;  // version and CRC-32 before the name

std::uint32_t Crc(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::uint32_t Le(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

void Put(std::string& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

}  // namespace

std::string UnicodePathField(std::string_view storedName, std::string_view utf8Name) {
  const std::size_t dataSize = kFixedSize + utf8Name.size();
  if (kBlockHeaderSize + dataSize > 0xFFFF) {
    return {};
  }
  std::string field;
  Put(field, kUnicodePathId, 2);
  Put(field, static_cast<std::uint32_t>(dataSize), 2);
  field += static_cast<char>(kVersion);
  Put(field, Crc(storedName), 4);
  field += utf8Name;
  return field;
}

std::optional<std::string> UnicodePathName(std::string_view extra, std::string_view storedName) {
  for (std::size_t at = 0; at + kBlockHeaderSize <= extra.size();) {
    const std::uint32_t id = Le(extra, at, 2);
    const std::size_t size = Le(extra, at + 2, 2);
    if (size > extra.size() - at - kBlockHeaderSize) {
      return std::nullopt;
    }
    const std::string_view data = extra.substr(at + kBlockHeaderSize, size);
    if (id == kUnicodePathId) {
      if (size < kFixedSize || static_cast<unsigned char>(data[0]) != kVersion ||
          Le(data, 1, 4) != Crc(storedName)) {
        return std::nullopt;
      }
      return std::string(data.substr(kFixedSize));
    }
    at += kBlockHeaderSize + size;
  }
  return std::nullopt;
}

}  // namespace zip
