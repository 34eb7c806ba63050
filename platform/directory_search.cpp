#include "platform/directory_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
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

}  // namespace

std::optional<std::vector<CDirectoryEntry>> SearchDirectory(const std::string& folder,
                                                            std::string_view pattern) {
  std::string osFolder = ToOsPath(folder);
  std::unique_ptr<DIR, CDirCloser> directory(opendir(osFolder.empty() ? "." : osFolder.c_str()));
  if (!directory) {
    return std::nullopt;
  }
  const bool matchAll = pattern == "*" || pattern == "*.*";
  std::vector<std::pair<std::string, CDirectoryEntry>> found;
  while (const dirent* record = readdir(directory.get())) {
    std::string osName = record->d_name;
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
    found.push_back({std::move(osName), {std::move(name), type == DT_DIR, type == DT_REG}});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CDirectoryEntry> entries;
  entries.reserve(found.size());
  for (auto& [osName, entry] : found) {
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace platform
