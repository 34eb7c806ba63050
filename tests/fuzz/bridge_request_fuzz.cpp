// The headless host's request reader, and the lookup and coercion of whatever it accepts.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/bridge/bridge_table.h"
#include "host/bridge/coercion.h"
#include "host/bridge/dispatch.h"
#include "host/headless/json_protocol.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  auto request = ParseBridgeRequest(line);
  if (!request) {
    return 0;
  }
  if (auto id = LookUpBridgeMethod(request->m_method)) {
    FUZZ_CHECK(*id >= 1 && *id <= kBridgeMethodCount);
  }
  for (const auto& argument : request->m_arguments) {
    for (BridgeType type :
         {BridgeType::String, BridgeType::Path, BridgeType::Integer, BridgeType::Boolean}) {
      auto coerced = CoerceArgument(argument, type);
      if (coerced && type == BridgeType::String) {
        FUZZ_CHECK(std::get<std::string>(*coerced).find('\0') == std::string::npos);
      }
      if (coerced && type == BridgeType::Path) {
        const auto& path = std::get<CBridgePath>(*coerced);
        FUZZ_CHECK(path.m_text.find('\0') == std::string::npos);
        FUZZ_CHECK(!path.m_namesNothing || path.m_text.empty());
      }
    }
  }
  return 0;
}
