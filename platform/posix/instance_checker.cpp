#include "platform/instance_checker.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/descriptor.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/unix_address.h"
#include "platform/private_folder.h"

namespace platform {

struct CInstanceChecker::CHandles {
  CDescriptor m_lock;
  CDescriptor m_peer;
  CDescriptor m_listener;
  unsigned m_watch = 0;
};

namespace {

gboolean OnConnectionWaiting(gint /*descriptor*/, GIOCondition /*condition*/, gpointer checker) {
  static_cast<CInstanceChecker*>(checker)->AcceptActivationRequests();
  return G_SOURCE_CONTINUE;
}

}  // namespace

CInstanceChecker::CInstanceChecker(std::string instanceName)
    : m_instanceName(std::move(instanceName)), m_handles(std::make_unique<CHandles>()) {}

CInstanceChecker::~CInstanceChecker() {
  ReleaseLock();
  if (m_handles->m_watch != 0) {
    g_source_remove(m_handles->m_watch);
  }
  if (m_handles->m_listener) {
    sys::unlink(SocketPath().c_str());
  }
}

std::string CInstanceChecker::SocketPath() const {
  return m_folder + "CInstanceChecker_MMF_" + m_instanceName + ".socket";
}

CResult<void> CInstanceChecker::Lock() {
  // Private to this user, so that nobody else can take the name or talk to the running instance.
  auto folder = UserRuntimeFolder();
  if (!folder) {
    return folder.error();
  }
  m_folder = std::move(*folder);
  std::string lockPath = m_folder + "CInstanceChecker_" + m_instanceName + ".lock";
  auto lock = CDescriptor::Open(lockPath, O_RDWR | O_CREAT, 0600);
  if (!lock) {
    return lock.error();
  }
  m_handles->m_lock = std::move(*lock);
  while (sys::flock(m_handles->m_lock.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      CError cause = CError::FromErrno("flock", lockPath);
      ReleaseLock();
      return cause;
    }
  }
  return {};
}

void CInstanceChecker::ReleaseLock() {
  if (m_handles->m_lock) {
    sys::flock(m_handles->m_lock.Get(), LOCK_UN);
    m_handles->m_lock.Close();
  }
}

bool CInstanceChecker::IsAnotherInstanceRunning() {
  sockaddr_un address;
  if (m_folder.empty() || !FillUnixAddress(SocketPath(), address)) {
    return false;
  }
  CDescriptor peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // A socket file left by an instance that died refuses the connection: nobody runs.
  if (!peer || connect(peer.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  m_handles->m_peer = std::move(peer);
  return true;
}

void CInstanceChecker::ActivateRunningInstance() {
  if (m_handles->m_peer) {
    const char request = 'A';
    // The running instance may close its end first: that must not kill this process.
    while (send(m_handles->m_peer.Get(), &request, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    m_handles->m_peer.Close();
  }
  ReleaseLock();
}

CResult<void> CInstanceChecker::RegisterInstance(std::function<void()> onActivate) {
  sockaddr_un address;
  if (!m_handles->m_lock) {
    return CError::System(ENOLCK, "register the instance");
  }
  if (!FillUnixAddress(SocketPath(), address)) {
    return CError::System(ENAMETOOLONG, "bind", SocketPath());
  }
  CDescriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) {
    return CError::FromErrno("socket");
  }
  // We hold the lock and nobody answered: a socket file still there is stale.
  sys::unlink(address.sun_path);
  if (bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return CError::FromErrno("bind", SocketPath());
  }
  if (listen(listener.Get(), 8) != 0) {
    return CError::FromErrno("listen", SocketPath());
  }
  m_handles->m_listener = std::move(listener);
  m_onActivate = std::move(onActivate);
  m_handles->m_watch =
      g_unix_fd_add(m_handles->m_listener.Get(), G_IO_IN, &OnConnectionWaiting, this);
  ReleaseLock();
  return {};
}

void CInstanceChecker::AcceptActivationRequests() {
  while (true) {
    CDescriptor peer(accept4(m_handles->m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer) {
      return;
    }
    peer.Close();
    if (m_onActivate) {
      m_onActivate();
    }
  }
}

}  // namespace platform
