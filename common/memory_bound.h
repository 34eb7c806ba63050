#pragma once

#include <cstddef>

// The most bytes that one body, file text, archive entry or request line may take in memory.
// Everything the programs read into memory whole comes from outside (a server, a file, an
// archive, the page), so it is read in pieces and given up past this bound: the method then
// fails as it does for unreadable input, and what it read is freed. A size that the input
// declares is never trusted for an allocation.
inline constexpr std::size_t kMemoryBound = std::size_t{256} << 20;
