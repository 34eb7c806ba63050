#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the values of the HTTP header fields that decide how much of a body to trust. A server
// is outside input: a value that is not exactly what the field's grammar allows is no value.
namespace http {

// The largest length or offset taken from a server: what a file offset of this platform holds.
inline constexpr std::uint64_t kLargestHttpLength = INT64_MAX;

// What the Content-Length fields of one head announce.
struct CAnnouncedLength {
  enum class Kind {
    None,      // no field: the body's end alone tells its length
    Unusable,  // fields present but not usable: no length can be trusted
    Length,    // m_length
  };
  Kind m_kind = Kind::None;
  std::uint64_t m_length = 0;

  // The length, when there is one.
  std::optional<std::uint64_t> Length() const {
    return m_kind == Kind::Length ? std::optional<std::uint64_t>(m_length) : std::nullopt;
  }
};

// The length that the Content-Length values of one head announce: one or more decimal digits no
// larger than kLargestHttpLength; repeated fields must agree.
CAnnouncedLength AnnouncedContentLength(const std::vector<std::string>& values);

// A byte range as a 206 answer's Content-Range carries it: "bytes FIRST-LAST/TOTAL" or
// "bytes FIRST-LAST/*" (the unit case-blind).
struct CContentRange {
  std::uint64_t m_first = 0;
  std::uint64_t m_last = 0;
  std::optional<std::uint64_t> m_total;
};

// Nullopt unless `value` is a well-formed satisfied range with FIRST <= LAST < TOTAL.
std::optional<CContentRange> ParseContentRange(std::string_view value);

}  // namespace http
