#pragma once

#include <chrono>
#include <functional>

// Posted messages: the target platform's window messages become closures queued to the main loop
// of the user-interface thread (GLib's main context on Linux). They run in the order they were
// posted, and never inline inside the call that posts them.
namespace platform {

// Queues `closure` on the main context. Safe to call from any thread.
void PostToMainLoop(std::function<void()> closure);

// Dispatches everything that is pending on the main context, then returns without waiting.
void PumpMessages();

// Dispatches messages as they come, waiting for them, until `done()` holds (checked after every
// dispatch) or `timeout` has passed. False on the time-out. A modal run is this loop.
bool RunMessagesUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

}  // namespace platform
