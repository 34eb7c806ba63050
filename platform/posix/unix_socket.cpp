#include "platform/posix/unix_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/socket_handle.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/unix_address.h"

namespace platform {

void CSocket::Close() {
  if (m_handle != kNoHandle) {
    sys::close(m_handle);
    m_handle = kNoHandle;
  }
}

CResult<CSocket> ListenOnUnixSocket(const std::string& osPath) {
  sockaddr_un address;
  if (!FillUnixAddress(osPath, address)) {
    return CError::System(ENAMETOOLONG, "bind", osPath);
  }
  CSocket listener =
      CSocketHandle::Adopt(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.IsOpen()) {
    return CError::FromErrno("socket");
  }
  sys::unlink(address.sun_path);
  if (bind(CSocketHandle::Of(listener), reinterpret_cast<sockaddr*>(&address), sizeof address) !=
      0) {
    return CError::FromErrno("bind", osPath);
  }
  if (listen(CSocketHandle::Of(listener), 16) != 0) {
    return CError::FromErrno("listen", osPath);
  }
  return listener;
}

CResult<CSocket> AcceptConnection(const CSocket& listener) {
  int descriptor;
  do {
    descriptor =
        accept4(CSocketHandle::Of(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    return CError::FromErrno("accept4");
  }
  return CSocketHandle::Adopt(descriptor);
}

CResult<CSocket> ConnectToUnixSocket(const std::string& osPath) {
  sockaddr_un address;
  if (!FillUnixAddress(osPath, address)) {
    return CError::System(ENAMETOOLONG, "connect", osPath);
  }
  CSocket connection = CSocketHandle::Adopt(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.IsOpen()) {
    return CError::FromErrno("socket");
  }
  if (connect(CSocketHandle::Of(connection), reinterpret_cast<sockaddr*>(&address),
              sizeof address) != 0) {
    return CError::FromErrno("connect", osPath);
  }
  return connection;
}

bool PeerIsSameUser(const CSocket& socket) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return getsockopt(CSocketHandle::Of(socket), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         size == sizeof credentials && credentials.uid == getuid();
}

ReceiveStatus ReceiveAvailable(const CSocket& socket, std::string& into, std::size_t limit) {
  // Read into the stack, not into `into` grown by `limit`: growing a string fills it first, and
  // filling 64 KB for every message of a few dozen bytes cost more than reading it.
  char piece[1 << 16];
  std::size_t wanted = std::min(limit, sizeof piece);
  ssize_t count;
  do {
    count = recv(CSocketHandle::Of(socket), piece, wanted, MSG_DONTWAIT);
  } while (count < 0 && errno == EINTR);
  if (count > 0) {
    into.append(piece, static_cast<std::size_t>(count));
    return static_cast<std::size_t>(count) < wanted ? ReceiveStatus::AllWaiting
                                                    : ReceiveStatus::Data;
  }
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    return ReceiveStatus::NothingYet;
  }
  return ReceiveStatus::Closed;
}

bool WaitForInput(const CSocket& socket, std::chrono::milliseconds timeout) {
  pollfd waiting{CSocketHandle::Of(socket), POLLIN, 0};
  int ready;
  do {
    ready = poll(&waiting, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  return ready == 1;
}

CResult<std::size_t> SendAvailable(const CSocket& socket, std::string_view bytes) {
  while (true) {
    ssize_t count =
        send(CSocketHandle::Of(socket), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count >= 0) {
      return static_cast<std::size_t>(count);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return std::size_t{0};
    }
    if (errno != EINTR) {
      return CError::FromErrno("send");
    }
  }
}

CResult<void> SendAll(const CSocket& socket, std::string_view bytes, int timeoutMilliseconds) {
  while (!bytes.empty()) {
    auto sent = SendAvailable(socket, bytes);
    if (!sent) {
      return sent.error();
    }
    if (*sent > 0) {
      bytes.remove_prefix(*sent);
      continue;
    }
    pollfd waiting{CSocketHandle::Of(socket), POLLOUT, 0};
    int ready;
    do {
      ready = poll(&waiting, 1, timeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
      return CError::FromErrno("poll");
    }
    if (ready == 0) {
      return CError::System(ETIMEDOUT, "send");
    }
    if ((waiting.revents & (POLLERR | POLLHUP)) != 0) {
      return CError::System(EPIPE, "send");
    }
  }
  return {};
}

}  // namespace platform
