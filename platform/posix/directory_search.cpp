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

// The entry of a name with its sort key (see CDirectoryListing::CEntry) set.
CDirectoryListing::CEntry EntryOf(std::string_view osName) {
  std::uint64_t halves[2] = {};
  std::memcpy(halves, osName.data(), std::min<std::size_t>(osName.size(), 16));
  CDirectoryListing::CEntry entry;
  entry.m_sortHigh = CDirectoryListing::BigEndian(halves[0]);
  entry.m_sortLow = CDirectoryListing::BigEndian(halves[1]);
  return entry;
}

bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) {
    any |= static_cast<unsigned char>(c);
  }
  return any < 0x80;
}

// Bytes asked of the kernel per call: a folder of 100,000 entries takes about a dozen calls.
constexpr std::size_t kDirectoryReadSize = 256 << 10;

using CEntry = CDirectoryListing::CEntry;

unsigned KeyByte(const CEntry& entry, int byte) {
  const std::uint64_t half = byte < 8 ? entry.m_sortHigh : entry.m_sortLow;
  return static_cast<unsigned>(half >> (56 - 8 * (byte % 8))) & 0xFF;
}

// Below this many entries a comparison sort beats another pass of counting.
constexpr std::size_t kRadixThreshold = 32;

// Sorts `count` entries that agree in their keys' first `byte` bytes into `entries`: a radix sort
// on the keys, most significant byte first, moving the entries between `entries` and `spare` (room
// for as many); `inSpare` says where they are now. On a folder of 100,000 names it takes half the
// time of a comparison sort. `less` orders whole entries: it decides within short runs and
// between keys that agree in all 16 bytes.
template <typename Less>
void SortByKeys(CEntry* entries, CEntry* spare, std::size_t count, int byte, bool inSpare,
                const Less& less) {
  CEntry* from = inSpare ? spare : entries;
  for (; byte < 16 && count >= kRadixThreshold; ++byte) {
    std::size_t counts[256] = {};
    for (std::size_t i = 0; i < count; ++i) {
      ++counts[KeyByte(from[i], byte)];
    }
    if (counts[KeyByte(from[0], byte)] == count) {
      continue;  // the same byte everywhere: on to the next
    }
    CEntry* to = inSpare ? entries : spare;
    std::size_t starts[256];
    std::size_t next[256];
    std::size_t start = 0;
    for (int value = 0; value < 256; ++value) {
      starts[value] = next[value] = start;
      start += counts[value];
    }
    for (std::size_t i = 0; i < count; ++i) {
      to[next[KeyByte(from[i], byte)]++] = from[i];
    }
    for (int value = 0; value < 256; ++value) {
      if (counts[value] > 0) {
        SortByKeys(entries + starts[value], spare + starts[value], counts[value], byte + 1,
                   !inSpare, less);
      }
    }
    return;
  }
  if (inSpare) {
    std::copy(spare, spare + count, entries);
  }
  std::sort(entries, entries + count, less);
}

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
  std::vector<CDirectoryListing::CEntry>& entries = listing.m_entries;
  // A folder's size bounds the bytes of its names and their count from above, so nothing is
  // moved over again as it grows; pages reserved and not used are never touched.
  struct stat folderStatus {};
  if (fstat(fd, &folderStatus) == 0 && folderStatus.st_size > 0) {
    listing.m_names.reserve(static_cast<std::size_t>(folderStatus.st_size));
    entries.reserve(static_cast<std::size_t>(folderStatus.st_size) / 16);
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
      return CError::FromErrno("getdents64", osFolder);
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
      CDirectoryListing::CEntry entry = EntryOf(osName);
      entry.m_nameOffset = static_cast<std::uint32_t>(listing.m_names.size());
      entry.m_isFolder = type == DT_DIR;
      entry.m_hasArchiveAttribute = type == DT_REG;
      entry.m_sameOnFileSystem = IsAscii(osName);
      // An ASCII name, nearly every one, is the same in windows-1251; only the others are
      // converted.
      if (entry.m_sameOnFileSystem) {
        listing.m_names.append(osName);
      } else {
        listing.m_names.append(Utf8ToAnsi(osName));
        osNames.emplace_back(entry.m_nameOffset, osName);
      }
      entry.m_nameLength = static_cast<std::uint8_t>(listing.m_names.size() - entry.m_nameOffset);
      entries.push_back(entry);
    }
  }
  auto osNameOf = [&](const CDirectoryListing::CEntry& entry) -> std::string_view {
    if (!entry.m_sameOnFileSystem) {
      auto it = std::lower_bound(
          osNames.begin(), osNames.end(), entry.m_nameOffset,
          [](const auto& pair, std::uint32_t offset) { return pair.first < offset; });
      return it->second;
    }
    return listing.Name(entry);
  };
  // The entries carry everything the listing needs, so sorting them is all the moving about.
  std::vector<CEntry> spare(entries.size());
  SortByKeys(entries.data(), spare.data(), entries.size(), 0, false,
             [&](const auto& a, const auto& b) {
               if (a.m_sortHigh != b.m_sortHigh) {
                 return a.m_sortHigh < b.m_sortHigh;
               }
               if (a.m_sortLow != b.m_sortLow) {
                 return a.m_sortLow < b.m_sortLow;
               }
               return osNameOf(a) < osNameOf(b);
             });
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
