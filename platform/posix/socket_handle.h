#pragma once

#include "platform/posix/unix_socket.h"

namespace platform {

// The descriptor inside a CSocket, for the backend's calls.
struct CSocketHandle {
  static int Of(const CSocket& socket) { return socket.m_handle; }
  // A socket that owns `descriptor` from now on (none for -1).
  static CSocket Adopt(int descriptor) {
    CSocket socket;
    socket.m_handle = descriptor;
    return socket;
  }
};

}  // namespace platform
