#pragma once

#include <functional>

#include "platform/main_loop_sources.h"
#include "platform/posix/unix_socket.h"

// Sockets watched from the main loop of the user-interface thread: POSIX's alone, as the sockets
// are (unix_socket.h).
namespace platform {

// Runs `onInput` whenever `socket` has data to read or has been closed by its peer. The closure
// may run again inside itself when it runs a nested loop: a bridge call that waits for the page
// must still see the page's nested calls arriving on the same socket.
CMainLoopSource WatchForInput(const CSocket& socket, std::function<void()> onInput);

// Runs `onRoom` whenever `socket` can take more bytes or its peer has gone.
CMainLoopSource WatchForOutput(const CSocket& socket, std::function<void()> onRoom);

}  // namespace platform
