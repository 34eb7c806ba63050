#pragma once

#include <windows.h>

// The main loop's own window: a message-only window of the main thread, which receives the
// messages behind posted closures and timers. A window rather than thread messages, because a
// modal loop (a message box, a window being dragged) drops messages that name no window.
namespace platform {

// The message that runs the next posted closure.
inline constexpr UINT kRunPostedMessage = WM_APP + 0x3F00;

// The window, made at the first call; only the main thread may call this.
HWND MainLoopWindow();
// The thread that runs the main loop: the one that started the process.
DWORD MainLoopThreadId();

// Runs the closure of the timer source `id` (main_loop_sources.cpp); the window calls it for
// each WM_TIMER.
void RunTimerSource(UINT_PTR id);

}  // namespace platform
