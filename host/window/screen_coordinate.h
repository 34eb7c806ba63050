#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// Where a secondary window goes: a screen coordinate from the opener's client-area origin and the
// page's offset, kept in range (a page may ask for any 32-bit offset). Both systems' windows.
inline std::int32_t ScreenCoordinate(std::int64_t origin, std::int32_t offset) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(origin + offset, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}
