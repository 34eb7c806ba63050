// The URL splitter on arbitrary text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "http/http_url.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string url(reinterpret_cast<const char*>(data), size);
  auto parts = http::SplitHttpUrl(url);
  if (!parts) {
    return 0;
  }
  FUZZ_CHECK(!parts->m_host.empty());
  FUZZ_CHECK(parts->m_host.find_first_of(":/?#") == std::string::npos);
  FUZZ_CHECK(parts->m_port >= 0 && parts->m_port <= 65535);
  FUZZ_CHECK(!parts->m_target.empty() && parts->m_target.front() == '/');
  FUZZ_CHECK(url.find(parts->m_host) != std::string::npos);
  // The target is the URL's tail, with a "/" put in front of a bare query.
  auto endsWith = [&](const std::string& tail) {
    return url.size() >= tail.size() &&
           url.compare(url.size() - tail.size(), tail.size(), tail) == 0;
  };
  const std::string& target = parts->m_target;
  FUZZ_CHECK(target == "/" || endsWith(target) ||
             (target.compare(0, 2, "/?") == 0 && endsWith(target.substr(1))));
  return 0;
}
