#pragma once

#include <cstdint>

namespace platform {

// A moment in local time, as the programs print it.
struct CLocalTime {
  int m_year = 0;
  int m_month = 0;  // 1-12
  int m_day = 0;    // 1-31
  int m_hour = 0;
  int m_minute = 0;
  int m_second = 0;
};

// One reading of the clock, in local time.
CLocalTime LocalTimeNow();

// Whole seconds since 1970-01-01 00:00:00 UTC.
std::int64_t SecondsSinceEpoch();

}  // namespace platform
