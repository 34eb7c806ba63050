#include "http/winhttp/request_target.h"

#include <vector>

#include "http/percent_encoding.h"
#include "platform/ascii_text.h"

namespace http {

namespace {

std::string_view WithoutFragment(std::string_view target) {
  return target.substr(0, target.find('#'));
}

std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  bool endsInFolder = false;
  while (!path.empty()) {
    std::size_t end = path.find('/', 1);
    std::string_view segment = path.substr(0, end);
    path.remove_prefix(end == std::string_view::npos ? path.size() : end);
    std::string_view name = segment.substr(segment.front() == '/' ? 1 : 0);
    endsInFolder = name == "." || name == "..";
    if (name == "..") {
      if (!kept.empty()) {
        kept.pop_back();
      }
    } else if (name != ".") {
      kept.push_back(segment);
    }
  }
  std::string result;
  for (std::string_view segment : kept) {
    result += segment;
  }
  if (endsInFolder || result.empty()) {
    result += '/';
  }
  return result;
}

bool IsSchemeCharacter(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The scheme of an absolute URL ("http" of "http://…"), or empty for a relative reference.
std::string_view SchemeOf(std::string_view reference) {
  std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return {};
  }
  for (std::size_t i = 0; i < colon; ++i) {
    if (!IsSchemeCharacter(reference[i], i == 0)) {
      return {};
    }
  }
  return reference.substr(0, colon);
}

}  // namespace

std::string WireTarget(std::string_view target) {
  target = WithoutFragment(target);
  const std::size_t queryStart = std::min(target.find('?'), target.size());
  return PercentEncode(RemoveDotSegments(target.substr(0, queryStart)) +
                       std::string(target.substr(queryStart)));
}

std::optional<CHttpUrl> ResolveLocation(const CHttpUrl& base, std::string_view location) {
  // Servers pad the value; the fields of a head never hold a meaningful leading blank.
  while (!location.empty() && (location.front() == ' ' || location.front() == '\t')) {
    location.remove_prefix(1);
  }
  location = WithoutFragment(location);
  std::string_view scheme = SchemeOf(location);
  if (!scheme.empty()) {
    if (!platform::EqualsIgnoringAsciiCase(scheme, "http") &&
        !platform::EqualsIgnoringAsciiCase(scheme, "https")) {
      return std::nullopt;
    }
    return SplitHttpUrl(location);
  }
  if (location.substr(0, 2) == "//") {
    return SplitHttpUrl(std::string(base.m_secure ? "https:" : "http:") + std::string(location));
  }
  CHttpUrl resolved = base;
  std::string_view baseTarget = WithoutFragment(base.m_target);
  std::string_view basePath = baseTarget.substr(0, baseTarget.find('?'));
  if (location.empty()) {
    resolved.m_target = std::string(baseTarget);
  } else if (location.front() == '/') {
    resolved.m_target = std::string(location);
  } else if (location.front() == '?') {
    resolved.m_target = std::string(basePath) + std::string(location);
  } else {
    resolved.m_target =
        std::string(basePath.substr(0, basePath.rfind('/') + 1)) + std::string(location);
  }
  return resolved;
}

}  // namespace http
