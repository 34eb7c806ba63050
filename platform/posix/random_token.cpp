#include "platform/random_token.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

CResult<std::string> RandomHex(std::size_t byteCount) {
  std::string bytes(byteCount, '\0');
  std::size_t filled = 0;
  while (filled < byteCount) {
    ssize_t count = getrandom(bytes.data() + filled, byteCount - filled, 0);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return CError::FromErrno("getrandom");
    }
    filled += static_cast<std::size_t>(count);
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
