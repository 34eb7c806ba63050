#include "exchange/order_number.h"

#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/narrow_string.h"

namespace {

constexpr std::uint64_t kSerialMask = 0x1FFFFFF;
constexpr int kCheckShift = 48;

// Reads a decimal integer the way the C library's conversions do: leading white space, an
// optional sign, then digits up to the first other character; no digits read as 0. A number
// beyond the type's range reads as the nearest limit.
template <typename Integer>
Integer ReadDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // The magnitude is gathered negatively so that the lowest value fits.
  constexpr Integer kLowest = std::numeric_limits<Integer>::min();
  Integer value = 0;
  bool saturated = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const int digit = text[at] - '0';
    if (saturated || value < (kLowest + digit) / 10) {
      saturated = true;
      continue;
    }
    value = static_cast<Integer>(value * 10 - digit);
  }
  if (saturated) {
    return negative ? kLowest : std::numeric_limits<Integer>::max();
  }
  if (!negative) {
    return value == kLowest ? std::numeric_limits<Integer>::max() : static_cast<Integer>(-value);
  }
  return value;
}

// Three letters of 5 bits each, every character taken as a signed byte minus 64 and nothing
// checked, so that characters outside "@" to "_" spill into their neighbours.
std::optional<std::int32_t> LetterCode(std::string_view letters) {
  // Script text reaches the codec as a narrow string, which ends at its first zero byte.
  letters = platform::NarrowString(letters);
  if (letters.size() < 2) {
    return std::nullopt;
  }
  auto code = [&](std::size_t at) -> std::int32_t {
    return at < letters.size() ? static_cast<signed char>(letters[at]) : 0;
  };
  return (code(0) - 64) * 1024 + (code(1) - 64) * 32 + (code(2) - 64);
}

// A field placed at its bit as a sign-extended 64-bit value; the shift is done unsigned so that
// bits moved past bit 63 are simply lost.
std::uint64_t Placed(std::int64_t field, int shift) {
  return static_cast<std::uint64_t>(field) << shift;
}

std::string Pack(std::int32_t yearOffset, std::int32_t month, std::int32_t day, std::int32_t serial,
                 std::int32_t subcodeHigh, std::int32_t subcodeLow, std::int32_t letterCode) {
  const auto subcode = static_cast<std::int32_t>((static_cast<std::uint32_t>(subcodeHigh) << 5) |
                                                 static_cast<std::uint32_t>(subcodeLow));
  std::uint64_t value =
      Placed(yearOffset, 60) | Placed(month, 56) | Placed(day, 51) | Placed(subcode, 40) |
      Placed(letterCode, 25) |
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(serial)) & kSerialMask);
  value |= static_cast<std::uint64_t>(OrderCheckValue(static_cast<std::int64_t>(value)))
           << kCheckShift;
  return std::to_string(static_cast<std::int64_t>(value));
}

// year - 2012 in the 32-bit arithmetic of the fields, wrapping as two's complement does.
std::int32_t YearOffset(std::int32_t year) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(year) - 2012u);
}

// The non-empty pieces of `text` between dots.
std::vector<std::string_view> DateParts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t dot = text.find('.', at);
    if (dot == std::string_view::npos) {
      dot = text.size();
    }
    if (dot > at) {
      parts.push_back(text.substr(at, dot - at));
    }
    at = dot + 1;
  }
  return parts;
}

std::string TwoDigits(unsigned value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

int OrderCheckValue(std::int64_t value) {
  auto bits = static_cast<std::uint64_t>(value);
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) {
    unsigned byte = (bits >> (8 * i)) & 0xFF;
    if (i == 6) {
      byte &= 0xF8;
    }
    sum += static_cast<unsigned>(8 - i) * byte;
  }
  return static_cast<int>(sum % 8);
}

std::optional<std::string> GetOrderNumberOn(const platform::CLocalTime& today, std::int32_t serial,
                                            std::int32_t subcodeHigh, std::int32_t subcodeLow,
                                            const std::string& letters) {
  auto letterCode = LetterCode(letters);
  if (!letterCode) {
    return std::nullopt;
  }
  return Pack(YearOffset(today.m_year), today.m_month, today.m_day, serial, subcodeHigh, subcodeLow,
              *letterCode);
}

std::optional<std::string> GetOrderNumber(std::int32_t serial, std::int32_t subcodeHigh,
                                          std::int32_t subcodeLow, const std::string& letters) {
  return GetOrderNumberOn(platform::LocalTimeNow(), serial, subcodeHigh, subcodeLow, letters);
}

std::optional<std::string> GetOrderNumberExt(const std::string& date, std::int32_t serial,
                                             std::int32_t subcodeHigh, std::int32_t subcodeLow,
                                             const std::string& letters) {
  auto letterCode = LetterCode(letters);
  auto parts = DateParts(platform::NarrowString(date));
  if (!letterCode || parts.size() < 3) {
    return std::nullopt;
  }
  const auto day = ReadDecimal<std::int32_t>(parts[0]);
  const auto month = ReadDecimal<std::int32_t>(parts[1]);
  const auto year = ReadDecimal<std::int32_t>(parts[2]);
  // A year that reads as 0 stands for "no year" and keeps the offset at 0.
  const std::int32_t yearOffset = year == 0 ? 0 : YearOffset(year);
  return Pack(yearOffset, month, day, serial, subcodeHigh, subcodeLow, *letterCode);
}

std::string GetDecodeOrderNumber(const std::string& number) {
  const auto bits = static_cast<std::uint64_t>(ReadDecimal<std::int64_t>(number));
  auto field = [&](int shift, int width) {
    return static_cast<unsigned>((bits >> shift) & ((1u << width) - 1));
  };
  char serial[16];
  std::snprintf(serial, sizeof serial, "%08u", field(0, 25));
  std::string text =
      std::to_string(field(60, 4) + 2012) + TwoDigits(field(56, 4)) + TwoDigits(field(51, 5)) + "-";
  text += static_cast<char>(field(35, 5) + 64);
  text += static_cast<char>(field(30, 5) + 64);
  text += static_cast<char>(field(25, 5) + 64);
  text += std::to_string(field(40, 8)) + "-" + std::to_string(field(48, 3));
  text.append(serial, 2).append("-").append(serial + 2, 6);
  return text;
}
