#include "platform/random_token.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <cerrno>

#include "platform/windows/last_error.h"

namespace platform {

CResult<std::string> RandomHex(std::size_t byteCount) {
  std::string bytes(byteCount, '\0');
  // One call takes at most a ULONG's worth of bytes.
  for (std::size_t filled = 0; filled < byteCount;) {
    const auto piece = static_cast<ULONG>(std::min<std::size_t>(byteCount - filled, 1U << 30));
    const NTSTATUS status =
        BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data() + filled), piece,
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      return StatusError(status, "BCryptGenRandom");
    }
    filled += piece;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(byteCount * 2);
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace platform
