#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"

// Unix-domain stream sockets between the processes of one user. Paths here are OS paths (UTF-8).
// POSIX's alone: they carry the page transport to WebKitGTK's web processes, and a Windows page
// runs inside the program's own process, where a bridge call needs no socket.
namespace platform {

// One socket, closed when the object goes.
class CSocket {
 public:
  CSocket() = default;
  CSocket(CSocket&& other) noexcept : m_handle(std::exchange(other.m_handle, kNoHandle)) {}
  CSocket& operator=(CSocket&& other) noexcept {
    if (this != &other) {
      Close();
      m_handle = std::exchange(other.m_handle, kNoHandle);
    }
    return *this;
  }
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;
  ~CSocket() { Close(); }

  bool IsOpen() const { return m_handle != kNoHandle; }
  void Close();

 private:
  friend struct CSocketHandle;  // the backend's access to the descriptor
  static constexpr int kNoHandle = -1;
  int m_handle = kNoHandle;
};

// A listening socket at `osPath` (replacing a stale socket file there); accepts never block.
CResult<CSocket> ListenOnUnixSocket(const std::string& osPath);
// The next waiting connection, non-blocking for reads; EAGAIN when none waits.
CResult<CSocket> AcceptConnection(const CSocket& listener);
// A blocking connection to the socket at `osPath`.
CResult<CSocket> ConnectToUnixSocket(const std::string& osPath);

// True when the process at the other end runs as this process's user (SO_PEERCRED).
bool PeerIsSameUser(const CSocket& socket);

// What a read of the bytes that are there gave.
enum class ReceiveStatus {
  Data,        // as many bytes as one read takes: more may be waiting
  AllWaiting,  // fewer: the socket held no more at that moment
  NothingYet,
  Closed,
};
// Appends to `into` what is waiting on the socket (at most `limit` bytes, and at most 64 KB in
// one read), without waiting.
ReceiveStatus ReceiveAvailable(const CSocket& socket, std::string& into, std::size_t limit);

// True when bytes, or the peer's close, are waiting on the socket within `timeout`.
bool WaitForInput(const CSocket& socket, std::chrono::milliseconds timeout);

// Sends as much of `bytes` as the socket takes now, without waiting: the count sent, 0 when it
// has no room. EPIPE when the peer has gone.
CResult<std::size_t> SendAvailable(const CSocket& socket, std::string_view bytes);

// Sends all of `bytes`, waiting for room while the peer reads; gives up (ETIMEDOUT) when the
// peer has not taken anything for `timeoutMilliseconds`, or (EPIPE) when it has gone.
CResult<void> SendAll(const CSocket& socket, std::string_view bytes, int timeoutMilliseconds);

}  // namespace platform
