#include "host/pickers/file_filter.h"

#include "platform/code_page.h"

namespace {

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(separator, start)) != std::string_view::npos;
       start = end + 1) {
    parts.push_back(text.substr(start, end - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

std::vector<std::string> ChooserPatterns(std::string_view wildcards) {
  std::vector<std::string> patterns;
  for (auto wildcard : SplitAt(wildcards, ';')) {
    wildcard = TrimSpaces(wildcard);
    if (!wildcard.empty()) {
      patterns.push_back(ChooserPattern(wildcard));
    }
  }
  return patterns;
}

// The other case of a windows-1251 letter; the byte itself for anything that is no letter.
unsigned char OtherCase(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) {
    return c + 0x20;
  }
  if ((c >= 'a' && c <= 'z') || c >= 0xE0) {
    return c - 0x20;
  }
  // The letters of windows-1251 outside the two alphabets: upper and lower in pairs.
  static constexpr unsigned char kPairs[][2] = {
      {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
      {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
      {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  for (const auto& pair : kPairs) {
    if (c == pair[0]) {
      return pair[1];
    }
    if (c == pair[1]) {
      return pair[0];
    }
  }
  return c;
}

}  // namespace

std::vector<CFilterEntry> FileFilterEntries(std::string_view filter) {
  // A narrow string ends at its first zero byte.
  filter = filter.substr(0, filter.find('\0'));
  std::vector<std::string_view> parts = SplitAt(filter, '|');
  std::vector<CFilterEntry> entries;
  for (std::size_t i = 0; i < parts.size() && !parts[i].empty(); i += 2) {
    if (i + 1 == parts.size() || parts[i + 1].empty() || ChooserPatterns(parts[i + 1]).empty()) {
      return {};
    }
    entries.push_back({std::string(parts[i]), std::string(parts[i + 1])});
  }
  return entries;
}

std::vector<CFileType> ParseFileFilter(std::string_view filter) {
  std::vector<CFileType> types;
  for (const CFilterEntry& entry : FileFilterEntries(filter)) {
    types.push_back(
        {platform::AnsiToUtf8(entry.m_description), ChooserPatterns(entry.m_wildcards)});
  }
  return types;
}

std::string ChooserPattern(std::string_view wildcard) {
  if (wildcard == "*.*") {
    return "*";
  }
  std::string pattern;
  for (char c : wildcard) {
    unsigned char other = OtherCase(static_cast<unsigned char>(c));
    if (other != static_cast<unsigned char>(c)) {
      pattern += "[" + platform::AnsiToUtf8(std::string{c, static_cast<char>(other)}) + "]";
    } else if (c == '[') {
      pattern += "[[]";
    } else if (c == '\\') {
      pattern += "\\\\";
    } else {
      pattern += platform::AnsiToUtf8(std::string(1, c));
    }
  }
  return pattern;
}
