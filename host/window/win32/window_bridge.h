#pragma once

#include <cstdint>
#include <memory>

#include "host/window/win32/window_kit.h"

// The bridge's automation object of one window, over the one method table, its calls run on
// behalf of `window`.
std::unique_ptr<IWindowBridge> CreateWindowBridge(CHostContext& host, IBridgeWindow& window);

// One of the copy's messages (WM_FS_COPY_*) as the call of its page function in the page whose
// script object is `script`: progress_onstart, progress_onprogress, progress_onend with the two
// values as signed 32-bit numbers, progress_onerror with none. A page without that global is
// not called; what the function does or throws stays in the page.
void CallCopyFunction(IDispatch* script, unsigned message, std::uint32_t wParam,
                      std::uint32_t lParam);
