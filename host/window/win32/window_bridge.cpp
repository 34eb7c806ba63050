// NOT FINISHED: stands in until the automation object and the page-function caller are merged.
#include "host/window/win32/window_bridge.h"

std::unique_ptr<IWindowBridge> CreateWindowBridge(CHostContext&, IBridgeWindow&) {
  return nullptr;
}

void CallCopyFunction(IDispatch*, unsigned, std::uint32_t, std::uint32_t) {}
