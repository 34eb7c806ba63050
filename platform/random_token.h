#pragma once

#include <cstddef>
#include <string>

namespace platform {

// `byteCount` random bytes from the system's generator, as lower-case hex; "" on failure.
std::string RandomHex(std::size_t byteCount);

}  // namespace platform
