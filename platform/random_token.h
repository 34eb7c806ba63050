#pragma once

#include <cstddef>
#include <string>

#include "platform/result.h"

namespace platform {

// `byteCount` random bytes from the system's generator, as lower-case hex.
CResult<std::string> RandomHex(std::size_t byteCount);

}  // namespace platform
