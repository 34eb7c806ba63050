#include "exchange/zip_entry_name.h"

#include <algorithm>

#include "platform/ascii_text.h"
#include "platform/code_page.h"
#include "zip/unicode_path.h"

namespace {

std::string Replaced(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

std::string AnsiName(const zip::CZipEntry& entry) {
  if (entry.Utf8Name()) {
    return platform::Utf8ToAnsi(entry.m_name);
  }
  if (auto unicode = zip::UnicodePathName(entry.m_extra, entry.m_name)) {
    return platform::Utf8ToAnsi(*unicode);
  }
  return platform::OemToAnsi(entry.m_name);
}

}  // namespace

std::string StoredZipEntryName(const std::string& entryName) {
  return Replaced(platform::AnsiToOem(entryName), '\\', '/');
}

std::string Utf8ZipEntryName(const std::string& entryName) {
  return Replaced(platform::AnsiToUtf8(entryName), '\\', '/');
}

std::optional<std::size_t> FindZipEntry(const std::vector<zip::CZipEntry>& entries,
                                        const std::string& entryName) {
  const std::string wanted = Replaced(entryName, '/', '\\');
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (platform::EqualsIgnoringAsciiCase(Replaced(AnsiName(entries[i]), '/', '\\'), wanted)) {
      return i;
    }
  }
  return std::nullopt;
}
