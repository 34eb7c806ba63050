#include "http/percent_encoding.h"

namespace http {

void AppendPercentEncoded(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

bool StandsRawInUrl(unsigned char byte) {
  return byte > 0x20 && byte < 0x7F;
}

std::string PercentEncode(std::string_view bytes, std::string_view alsoEncoded) {
  std::string encoded;
  encoded.reserve(bytes.size());
  for (unsigned char byte : bytes) {
    if (!StandsRawInUrl(byte) ||
        alsoEncoded.find(static_cast<char>(byte)) != std::string_view::npos) {
      AppendPercentEncoded(encoded, byte);
    } else {
      encoded += static_cast<char>(byte);
    }
  }
  return encoded;
}

}  // namespace http
