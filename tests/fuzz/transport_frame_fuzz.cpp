// The page transport's frame reader and decoder, as kestrane runs them on whatever a connection
// sends: every frame it accepts must encode back to the very bytes it came from.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/protocol/wire_format.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view stream(reinterpret_cast<const char*>(data), size);
  CFrameReader reader(1 << 16);
  // Fed in uneven pieces, as a socket delivers them.
  for (std::size_t at = 0, piece = 1; at < stream.size(); at += piece, piece = piece * 2 + 1) {
    reader.Append(stream.substr(at, piece));
    while (auto payload = reader.Next()) {
      if (auto frame = DecodeFramePayload(*payload)) {
        std::string encoded = EncodeFrame(*frame);
        FUZZ_CHECK(encoded.size() == payload->size() + 4);
        FUZZ_CHECK(encoded.compare(4, std::string::npos, *payload) == 0);
      }
    }
  }
  return 0;
}
