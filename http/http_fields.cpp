#include "http/http_fields.h"

#include "platform/ascii_text.h"

namespace http {

namespace {

// One or more decimal digits, no sign and no white space, at most kLargestHttpLength.
std::optional<std::uint64_t> ParseDecimal(std::string_view digits) {
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') {
      return std::nullopt;
    }
    const auto next = static_cast<std::uint64_t>(digit - '0');
    if (value > (kLargestHttpLength - next) / 10) {
      return std::nullopt;
    }
    value = value * 10 + next;
  }
  return value;
}

}  // namespace

CAnnouncedLength AnnouncedContentLength(const std::vector<std::string>& values) {
  if (values.empty()) {
    return {};
  }
  std::optional<std::uint64_t> length;
  for (const std::string& value : values) {
    auto parsed = ParseDecimal(value);
    if (!parsed || (length && *length != *parsed)) {
      return {CAnnouncedLength::Kind::Unusable};
    }
    length = parsed;
  }
  return {CAnnouncedLength::Kind::Length, *length};
}

std::optional<CContentRange> ParseContentRange(std::string_view value) {
  constexpr std::string_view kUnit = "bytes ";
  if (value.size() < kUnit.size() ||
      !platform::EqualsIgnoringAsciiCase(value.substr(0, 5), "bytes") || value[5] != ' ') {
    return std::nullopt;
  }
  value.remove_prefix(kUnit.size());
  const std::size_t dash = value.find('-');
  const std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
    return std::nullopt;
  }
  auto first = ParseDecimal(value.substr(0, dash));
  auto last = ParseDecimal(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) {
    return std::nullopt;
  }
  CContentRange range{*first, *last, std::nullopt};
  std::string_view total = value.substr(slash + 1);
  if (total != "*") {
    range.m_total = ParseDecimal(total);
    if (!range.m_total || *range.m_total <= *last) {
      return std::nullopt;
    }
  }
  return range;
}

}  // namespace http
