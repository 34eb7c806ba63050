#include "platform/directory_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

#include "platform/code_page.h"
#include "platform/file_system.h"

namespace platform {

namespace {

struct CDirCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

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

// The first 16 bytes of a name as two big-endian numbers (zero-padded): comparing them orders
// names as their bytes do, with a full comparison only where both agree.
struct CSortKey {
  std::uint64_t m_high = 0;
  std::uint64_t m_low = 0;
  std::uint32_t m_index = 0;
};

CSortKey SortKeyOf(std::string_view name, std::uint32_t index) {
  CSortKey key;
  key.m_index = index;
  for (std::size_t i = 0; i < 16; ++i) {
    std::uint64_t byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
    (i < 8 ? key.m_high : key.m_low) = ((i < 8 ? key.m_high : key.m_low) << 8) | byte;
  }
  return key;
}

}  // namespace

CResult<std::vector<CDirectoryEntry>> SearchDirectory(const std::string& folder,
                                                      std::string_view pattern) {
  std::string osFolder = ToOsPath(folder);
  std::unique_ptr<DIR, CDirCloser> directory(opendir(osFolder.empty() ? "." : osFolder.c_str()));
  if (!directory) {
    return CError::FromErrno("opendir", osFolder);
  }
  const bool matchAll = pattern == "*" || pattern == "*.*";
  std::vector<CDirectoryEntry> entries;
  // A folder's size bounds its entry count from above (a record takes more than 16 bytes), so a
  // large folder is collected without moving everything over again as the vector grows; pages
  // reserved and not used are never touched.
  struct stat folderStatus {};
  if (fstat(dirfd(directory.get()), &folderStatus) == 0 && folderStatus.st_size > 0) {
    entries.reserve(static_cast<std::size_t>(folderStatus.st_size) / 16);
  }
  // The UTF-8 names that set the order, kept only for the entries whose windows-1251 name differs
  // (by entry index, ascending): for plain ASCII names, nearly all, the two are the same.
  std::vector<std::pair<std::uint32_t, std::string>> osNames;
  std::vector<CSortKey> keys;
  keys.reserve(entries.capacity());
  while (const dirent* record = readdir(directory.get())) {
    std::string_view osName = record->d_name;
    std::string name = Utf8ToAnsi(osName);
    if (!matchAll && !WildcardMatches(pattern, name)) {
      continue;
    }
    unsigned char type = record->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat status {};
      if (fstatat(dirfd(directory.get()), record->d_name, &status, 0) == 0) {
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
      }
    }
    keys.push_back(SortKeyOf(osName, static_cast<std::uint32_t>(entries.size())));
    if (name != osName) {
      osNames.emplace_back(static_cast<std::uint32_t>(entries.size()), osName);
    }
    entries.push_back({std::move(name), type == DT_DIR, type == DT_REG});
  }
  auto osNameOf = [&](std::uint32_t i) -> const std::string& {
    auto it =
        std::lower_bound(osNames.begin(), osNames.end(), i,
                         [](const auto& pair, std::uint32_t index) { return pair.first < index; });
    return it != osNames.end() && it->first == i ? it->second : entries[i].m_name;
  };
  std::sort(keys.begin(), keys.end(), [&](const CSortKey& a, const CSortKey& b) {
    if (a.m_high != b.m_high) {
      return a.m_high < b.m_high;
    }
    if (a.m_low != b.m_low) {
      return a.m_low < b.m_low;
    }
    return osNameOf(a.m_index) < osNameOf(b.m_index);
  });
  // Put the entries in sorted order by following the permutation's cycles: far fewer moves than
  // sorting the entries themselves, and no second vector.
  std::vector<std::uint32_t> order(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    order[i] = keys[i].m_index;
  }
  for (std::uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) {
      continue;
    }
    CDirectoryEntry held = std::move(entries[start]);
    std::uint32_t at = start;
    while (order[at] != start) {
      std::uint32_t from = order[at];
      entries[at] = std::move(entries[from]);
      order[at] = at;
      at = from;
    }
    entries[at] = std::move(held);
    order[at] = at;
  }
  return entries;
}

}  // namespace platform
