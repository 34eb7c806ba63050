#pragma once

#include <string>
#include <vector>

// URLs that no answer can come from, each with what makes it fail: a port on which nothing
// listens, a name that cannot resolve, no host, a bad port.
struct CUnreachableUrl {
  const char* label;
  std::string url;
};
std::vector<CUnreachableUrl> UnreachableUrls();
