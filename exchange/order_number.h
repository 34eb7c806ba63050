#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

// The order-number codec: a serial, three letters, a subcode and a date packed with a 3-bit
// check value into one signed 64-bit number, and the readable form of such a number.
using OrderNumber = std::int64_t;

// The check value 0-7 of `value`, whose own check bits (48-50) do not count.
int OrderCheckValue(std::int64_t value);

// The decimal text of the number for the date `today` (only year, month and day count).
// Nullopt when `letters` is shorter than two characters.
std::optional<std::string> GetOrderNumberOn(const platform::CLocalTime& today, std::int32_t serial,
                                            std::int32_t subcodeHigh, std::int32_t subcodeLow,
                                            const std::string& letters);

// As GetOrderNumberOn, for today's local date.
std::optional<std::string> GetOrderNumber(std::int32_t serial, std::int32_t subcodeHigh,
                                          std::int32_t subcodeLow, const std::string& letters);

// As GetOrderNumberOn, for the date text "day.month.year". Nullopt also when the text has fewer
// than three parts.
std::optional<std::string> GetOrderNumberExt(const std::string& date, std::int32_t serial,
                                             std::int32_t subcodeHigh, std::int32_t subcodeLow,
                                             const std::string& letters);

// The readable form "YYYYMMDD-LLLsubcode-Css-ssssss" of a number's decimal text. Never fails:
// text without a number decodes as 0.
std::string GetDecodeOrderNumber(const std::string& number);
