// The file-dialog filter reader: any text gives types that are whole (a description and at least
// one non-empty pattern each) or none.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/pickers/file_filter.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string filter(reinterpret_cast<const char*>(data), size);
  for (const auto& type : ParseFileFilter(filter)) {
    FUZZ_CHECK(!type.m_description.empty());
    FUZZ_CHECK(!type.m_patterns.empty());
    for (const auto& pattern : type.m_patterns) {
      FUZZ_CHECK(!pattern.empty());
    }
  }
  return 0;
}
