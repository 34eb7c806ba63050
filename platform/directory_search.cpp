#include "platform/directory_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/code_page.h"
#include "platform/descriptor.h"
#include "platform/file_system.h"

namespace platform {

namespace {

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool WildcardMatches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

// An entry while the folder is read: the first 16 bytes of its name on the file system as two
// big-endian numbers (zero-padded), so that comparing them orders names as their bytes do, with
// a full comparison only where both agree; and where its windows-1251 name lies. It holds
// everything the listing needs, so sorting it is all the moving about there is.
struct CSortKey {
  std::uint64_t m_high = 0;
  std::uint64_t m_low = 0;
  std::uint32_t m_nameOffset = 0;
  std::uint8_t m_nameLength = 0;  // a name takes at most 255 bytes, and converted no more
  bool m_isFolder = false;
  bool m_isRegular = false;
  bool m_ascii = false;  // its name is the same on the file system
};

CSortKey SortKeyOf(std::string_view osName) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, osName.data(), std::min<std::size_t>(osName.size(), 16));
  CSortKey key;
  for (std::size_t i = 0; i < 8; ++i) {
    key.m_high = (key.m_high << 8) | bytes[i];
    key.m_low = (key.m_low << 8) | bytes[i + 8];
  }
  return key;
}

bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) {
    any |= static_cast<unsigned char>(c);
  }
  return any < 0x80;
}

// Bytes asked of the kernel per call: a folder of 100,000 entries takes a few calls.
constexpr std::size_t kDirectoryReadSize = 1 << 20;

}  // namespace

CResult<CDirectoryListing> ListDirectory(const std::string& folder) {
  std::string osFolder = ToOsPath(folder);
  auto directory =
      CDescriptor::Open(osFolder.empty() ? "." : osFolder, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
  if (!directory) {
    return directory.error();
  }
  const int fd = directory->Get();
  CDirectoryListing listing;
  std::vector<CSortKey> keys;
  // A folder's size bounds the bytes of its names and their count from above, so nothing is
  // moved over again as it grows; pages reserved and not used are never touched.
  struct stat folderStatus {};
  if (fstat(fd, &folderStatus) == 0 && folderStatus.st_size > 0) {
    listing.m_names.reserve(static_cast<std::size_t>(folderStatus.st_size));
    keys.reserve(static_cast<std::size_t>(folderStatus.st_size) / 16);
  }
  // The names on the file system of the entries whose windows-1251 name differs, by the offset
  // of that name (ascending): the order needs them only where two names agree in 16 bytes.
  std::vector<std::pair<std::uint32_t, std::string>> osNames;
  std::unique_ptr<char[]> records(new char[kDirectoryReadSize]);
  for (;;) {
    ssize_t count = getdents64(fd, records.get(), kDirectoryReadSize);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return CError::FromErrno();
    }
    if (count == 0) {
      break;
    }
    for (ssize_t at = 0; at < count;) {
      const auto* record = reinterpret_cast<const dirent64*>(records.get() + at);
      at += record->d_reclen;
      const std::string_view osName = record->d_name;
      unsigned char type = record->d_type;
      if (type == DT_UNKNOWN || type == DT_LNK) {
        struct stat status {};
        type = fstatat(fd, record->d_name, &status, 0) != 0 ? DT_UNKNOWN
               : S_ISDIR(status.st_mode)                    ? DT_DIR
               : S_ISREG(status.st_mode)                    ? DT_REG
                                                            : DT_UNKNOWN;
      }
      CSortKey key = SortKeyOf(osName);
      key.m_nameOffset = static_cast<std::uint32_t>(listing.m_names.size());
      key.m_isFolder = type == DT_DIR;
      key.m_isRegular = type == DT_REG;
      key.m_ascii = IsAscii(osName);
      // An ASCII name, nearly every one, is the same in windows-1251; only the others are
      // converted.
      if (key.m_ascii) {
        listing.m_names.append(osName);
      } else {
        listing.m_names.append(Utf8ToAnsi(osName));
        osNames.emplace_back(key.m_nameOffset, osName);
      }
      key.m_nameLength = static_cast<std::uint8_t>(listing.m_names.size() - key.m_nameOffset);
      keys.push_back(key);
    }
  }
  auto osNameOf = [&](const CSortKey& key) -> std::string_view {
    if (!key.m_ascii) {
      auto it = std::lower_bound(
          osNames.begin(), osNames.end(), key.m_nameOffset,
          [](const auto& pair, std::uint32_t offset) { return pair.first < offset; });
      return it->second;
    }
    return std::string_view(listing.m_names).substr(key.m_nameOffset, key.m_nameLength);
  };
  std::sort(keys.begin(), keys.end(), [&](const CSortKey& a, const CSortKey& b) {
    if (a.m_high != b.m_high) {
      return a.m_high < b.m_high;
    }
    if (a.m_low != b.m_low) {
      return a.m_low < b.m_low;
    }
    return osNameOf(a) < osNameOf(b);
  });
  listing.m_entries.reserve(keys.size());
  for (const CSortKey& key : keys) {
    listing.m_entries.push_back(
        {key.m_nameOffset, key.m_nameLength, key.m_isFolder, key.m_isRegular});
  }
  return listing;
}

CResult<std::vector<CDirectoryEntry>> SearchDirectory(const std::string& folder,
                                                      std::string_view pattern) {
  auto listing = ListDirectory(folder);
  if (!listing) {
    return listing.error();
  }
  const bool matchAll = pattern == "*" || pattern == "*.*";
  std::vector<CDirectoryEntry> entries;
  for (const auto& entry : listing->Entries()) {
    std::string_view name = listing->Name(entry);
    if (matchAll || WildcardMatches(pattern, name)) {
      entries.push_back({std::string(name), entry.m_isFolder, entry.m_hasArchiveAttribute});
    }
  }
  return entries;
}

}  // namespace platform
