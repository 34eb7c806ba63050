#include "platform/clock.h"

#include <windows.h>

namespace platform {

CLocalTime LocalTimeNow() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

std::int64_t SecondsSinceEpoch() {
  // A FILETIME counts 100 ns ticks from 1601-01-01 UTC.
  constexpr std::int64_t kTicksPerSecond = 10'000'000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return ticks / kTicksPerSecond - kSecondsFrom1601To1970;
}

}  // namespace platform
