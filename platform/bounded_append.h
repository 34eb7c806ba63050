#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Appends `piece` to `data` unless that would take `data` past `limit` bytes (false then).
// Capacity grows in powers of two from 1 MiB and never past `limit`, so that growing a block
// near the limit never holds twice the limit while it is copied.
inline bool AppendWithinLimit(std::string& data, std::string_view piece, std::size_t limit) {
  if (piece.size() > limit - std::min(limit, data.size())) {
    return false;
  }
  const std::size_t needed = data.size() + piece.size();
  if (needed > data.capacity()) {
    data.reserve(std::min(limit, std::max(std::bit_ceil(needed), std::size_t{1} << 20)));
  }
  data.append(piece);
  return true;
}

}  // namespace platform
