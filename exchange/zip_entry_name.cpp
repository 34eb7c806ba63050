#include "exchange/zip_entry_name.h"

#include <algorithm>

#include "platform/ascii_text.h"
#include "platform/code_page.h"

namespace {

std::string Replaced(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

}  // namespace

std::string StoredZipEntryName(const std::string& entryName) {
  return Replaced(platform::AnsiToOem(entryName), '\\', '/');
}

std::optional<std::size_t> FindZipEntry(const std::vector<zip::CZipEntry>& entries,
                                        const std::string& entryName) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& stored = entries[i].m_name;
    std::string name =
        entries[i].Utf8Name() ? platform::Utf8ToAnsi(stored) : platform::OemToAnsi(stored);
    if (platform::EqualsIgnoringAsciiCase(Replaced(std::move(name), '/', '\\'), entryName)) {
      return i;
    }
  }
  return std::nullopt;
}
