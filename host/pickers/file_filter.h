#pragma once

#include <string>
#include <string_view>
#include <vector>

// One file type that the file chooser offers: its description and the chooser's patterns for its
// wildcards, in UTF-8.
struct CFileType {
  std::string m_description;
  std::vector<std::string> m_patterns;
};

// Reads the file-dialog filter of page script (windows-1251): descriptions and patterns
// alternating, each ended by "|", the whole ended by a second "|"; a pattern lists wildcards
// separated by ";". The list ends at the first empty entry or at the end of the text, so the
// closing "||" may be left out. A filter that is empty, whose first entry is empty, or in which
// a description lacks its pattern or a pattern holds no wildcard, gives no types at all. The
// first type is the one to preselect. The text ends at its first zero byte.
std::vector<CFileType> ParseFileFilter(std::string_view filter);

// The same filter's types as they were written (windows-1251): each description with its
// wildcards separated by ";", for a file dialog that matches wildcards itself. Empty exactly
// when ParseFileFilter gives no types.
struct CFilterEntry {
  std::string m_description;
  std::string m_wildcards;
};
std::vector<CFilterEntry> FileFilterEntries(std::string_view filter);

// A wildcard of the target platform (windows-1251) as a pattern for GTK's chooser (UTF-8): a
// letter, Latin or Cyrillic, matches either case, as file names do there; "[" and "\" are plain
// characters; "*.*" matches every name, a name without a dot included.
std::string ChooserPattern(std::string_view wildcard);
