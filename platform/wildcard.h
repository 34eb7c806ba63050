#pragma once

#include <string_view>

namespace platform {

// A file-name pattern with the target platform's wildcards: "*" stands for any run of bytes, "?"
// for one byte, letters match without regard to ASCII case, and "*.*" matches every name, one
// without a dot included.
class CWildcard {
 public:
  explicit CWildcard(std::string_view pattern)
      : m_pattern(pattern), m_matchesAll(pattern == "*" || pattern == "*.*") {}

  bool Matches(std::string_view name) const;

 private:
  std::string_view m_pattern;
  bool m_matchesAll;
};

}  // namespace platform
