#include "platform/clock.h"

#include <time.h>

namespace platform {

CLocalTime LocalTimeNow() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::int64_t SecondsSinceEpoch() {
  return static_cast<std::int64_t>(time(nullptr));
}

}  // namespace platform
