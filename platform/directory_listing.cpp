#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/code_page.h"
#include "platform/directory_search.h"
#include "platform/wildcard.h"

// What every backend's directory search shares: the block of names, the sort keys and the order
// of the entries, and the wildcard search over a listing.
namespace platform {

namespace {

using CEntry = CDirectoryListing::CEntry;

bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) {
    any |= static_cast<unsigned char>(c);
  }
  return any < 0x80;
}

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

void CDirectoryListing::Reserve(std::size_t nameBytes) {
  m_names.reserve(nameBytes);
  m_entries.reserve(nameBytes / 16);
}

void CDirectoryListing::Add(std::string_view osName, bool isFolder, bool hasArchiveAttribute) {
  std::uint64_t halves[2] = {};
  std::memcpy(halves, osName.data(), std::min<std::size_t>(osName.size(), 16));
  CEntry entry;
  entry.m_sortHigh = BigEndian(halves[0]);
  entry.m_sortLow = BigEndian(halves[1]);
  entry.m_nameOffset = static_cast<std::uint32_t>(m_names.size());
  entry.m_isFolder = isFolder;
  entry.m_hasArchiveAttribute = hasArchiveAttribute;
  entry.m_sameOnFileSystem = IsAscii(osName);
  // An ASCII name, nearly every one, is the same in windows-1251; only the others are converted.
  if (entry.m_sameOnFileSystem) {
    m_names.append(osName);
  } else {
    m_names.append(Utf8ToAnsi(osName));
    m_osNames.emplace_back(entry.m_nameOffset, osName);
  }
  entry.m_nameLength = static_cast<std::uint8_t>(m_names.size() - entry.m_nameOffset);
  m_entries.push_back(entry);
}

void CDirectoryListing::Sort() {
  auto osNameOf = [&](const CEntry& entry) -> std::string_view {
    if (!entry.m_sameOnFileSystem) {
      auto it = std::lower_bound(
          m_osNames.begin(), m_osNames.end(), entry.m_nameOffset,
          [](const auto& pair, std::uint32_t offset) { return pair.first < offset; });
      return it->second;
    }
    return Name(entry);
  };
  // The entries carry everything the listing needs, so sorting them is all the moving about.
  std::vector<CEntry> spare(m_entries.size());
  SortByKeys(m_entries.data(), spare.data(), m_entries.size(), 0, false,
             [&](const auto& a, const auto& b) {
               if (a.m_sortHigh != b.m_sortHigh) {
                 return a.m_sortHigh < b.m_sortHigh;
               }
               if (a.m_sortLow != b.m_sortLow) {
                 return a.m_sortLow < b.m_sortLow;
               }
               return osNameOf(a) < osNameOf(b);
             });
  m_osNames = {};
}

CResult<std::vector<CDirectoryEntry>> SearchDirectory(const std::string& folder,
                                                      std::string_view pattern) {
  auto listing = ListDirectory(folder);
  if (!listing) {
    return listing.error();
  }
  const CWildcard wildcard(pattern);
  std::vector<CDirectoryEntry> entries;
  for (const auto& entry : listing->Entries()) {
    std::string_view name = listing->Name(entry);
    if (wildcard.Matches(name)) {
      entries.push_back({std::string(name), entry.m_isFolder, entry.m_hasArchiveAttribute});
    }
  }
  return entries;
}

}  // namespace platform
