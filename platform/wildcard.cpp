/*
 * Matches a whole name against a pattern of * and ?, ignoring case, in a loop that backtracks only
 * to the latest star.
 */
#include "platform/wildcard.h"

#include <cctype>

namespace platform {

namespace {

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

bool CWildcard::Matches(std::string_view name) const {
  if (m_matchesAll) {
    return true;
  }
  const std::string_view pattern = m_pattern;
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // The latest star takes one more character and matching resumes after it: for "*ab" on "aab"
      // it first takes nothing, then "a".
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  // Trailing stars may match nothing; anything else left over needs a character the name no longer
  // has.
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace platform
