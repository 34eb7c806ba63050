#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/result.h"

// Unix-domain stream sockets between the processes of one user. Paths here are OS paths (UTF-8).
namespace platform {

// One socket descriptor, closed when the object goes.
class CSocket {
 public:
  CSocket() = default;
  explicit CSocket(int descriptor) : m_descriptor(descriptor) {}

  bool IsOpen() const { return static_cast<bool>(m_descriptor); }
  int Descriptor() const { return m_descriptor.Get(); }
  void Close() { m_descriptor.Close(); }

 private:
  CDescriptor m_descriptor;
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

// Sends all of `bytes`, waiting for room while the peer reads; gives up (ETIMEDOUT) when the
// peer has not taken anything for `timeoutMilliseconds`, or (EPIPE) when it has gone.
CResult<void> SendAll(const CSocket& socket, std::string_view bytes, int timeoutMilliseconds);

}  // namespace platform
