// The order-number codec: any text decodes, any date text and letters pack or are refused as
// the rules say, and packing fields that fit their bits decodes back to the same fields.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "exchange/order_number.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  // Any text decodes to the fixed shape YYYYMMDD-LLL<subcode>-<check><2 digits>-<6 digits>.
  std::string decoded = GetDecodeOrderNumber(text);
  FUZZ_CHECK(decoded.size() >= 24 && decoded.size() <= 26);
  FUZZ_CHECK(decoded[8] == '-' && decoded[decoded.size() - 7] == '-');

  // A date text and letters straight from the input: refused only for short letters or a date
  // of fewer than three parts, and whatever packs decodes.
  std::size_t cut = text.find('|');
  std::string date = text.substr(0, cut);
  std::string letters = cut == std::string::npos ? "" : text.substr(cut + 1);
  if (auto number = GetOrderNumberExt(date, 1, 2, 3, letters)) {
    GetDecodeOrderNumber(*number);
  }

  // Fields that fit their bits come back as they went in.
  if (size < 12) {
    return 0;
  }
  std::uint32_t serial;
  std::memcpy(&serial, data, 4);
  serial &= 0x1FFFFFF;
  int day = 1 + data[4] % 31, month = 1 + data[5] % 12, year = 2012 + data[6] % 16;
  int subcodeHigh = data[7] % 8, subcodeLow = data[8] % 32;
  std::string fitting = {static_cast<char>('@' + data[9] % 32),
                         static_cast<char>('@' + data[10] % 32),
                         static_cast<char>('@' + data[11] % 32)};
  char dateText[32];
  std::snprintf(dateText, sizeof dateText, "%d.%d.%d", day, month, year);
  auto number = GetOrderNumberExt(dateText, static_cast<std::int32_t>(serial), subcodeHigh,
                                  subcodeLow, fitting);
  FUZZ_CHECK(number.has_value());
  char expected[64];
  std::snprintf(expected, sizeof expected, "%04d%02d%02d-%s%d-", year, month, day, fitting.c_str(),
                subcodeHigh * 32 + subcodeLow);
  std::string back = GetDecodeOrderNumber(*number);
  FUZZ_CHECK(back.compare(0, std::strlen(expected), expected) == 0);
  char serialText[16];
  std::snprintf(serialText, sizeof serialText, "%02u-%06u", serial / 1000000, serial % 1000000);
  FUZZ_CHECK(back.compare(back.size() - 9, 9, serialText) == 0);
  return 0;
}
