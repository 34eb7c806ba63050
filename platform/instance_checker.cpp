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

#include "platform/unix_socket.h"

namespace platform {

namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

gboolean OnConnectionWaiting(gint /*descriptor*/, GIOCondition /*condition*/, gpointer checker) {
  static_cast<CInstanceChecker*>(checker)->AcceptActivationRequests();
  return G_SOURCE_CONTINUE;
}

}  // namespace

CInstanceChecker::CInstanceChecker(std::string instanceName)
    : m_instanceName(std::move(instanceName)) {}

CInstanceChecker::~CInstanceChecker() {
  ReleaseLock();
  if (m_peerDescriptor >= 0) {
    close(m_peerDescriptor);
  }
  if (m_watch != 0) {
    g_source_remove(m_watch);
  }
  if (m_listenDescriptor >= 0) {
    close(m_listenDescriptor);
    unlink(SocketPath().c_str());
  }
}

std::string CInstanceChecker::SocketPath() const {
  return m_folder + "CInstanceChecker_MMF_" + m_instanceName + ".socket";
}

bool CInstanceChecker::Lock() {
  // Private to this user, so that nobody else can take the name or talk to the running instance.
  m_folder = UserRuntimeFolder();
  if (m_folder.empty()) {
    return false;
  }
  std::string lockPath = m_folder + "CInstanceChecker_" + m_instanceName + ".lock";
  m_lockDescriptor = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (m_lockDescriptor < 0) {
    return false;
  }
  while (flock(m_lockDescriptor, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ReleaseLock();
      return false;
    }
  }
  return true;
}

void CInstanceChecker::ReleaseLock() {
  if (m_lockDescriptor >= 0) {
    flock(m_lockDescriptor, LOCK_UN);
    close(m_lockDescriptor);
    m_lockDescriptor = -1;
  }
}

bool CInstanceChecker::IsAnotherInstanceRunning() {
  sockaddr_un address;
  if (m_folder.empty() || !FillAddress(SocketPath(), address)) {
    return false;
  }
  int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    return false;
  }
  // A socket file left by an instance that died refuses the connection: nobody runs.
  if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(descriptor);
    return false;
  }
  m_peerDescriptor = descriptor;
  return true;
}

void CInstanceChecker::ActivateRunningInstance() {
  if (m_peerDescriptor >= 0) {
    const char request = 'A';
    // The running instance may close its end first: that must not kill this process.
    while (send(m_peerDescriptor, &request, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    close(m_peerDescriptor);
    m_peerDescriptor = -1;
  }
  ReleaseLock();
}

bool CInstanceChecker::RegisterInstance(std::function<void()> onActivate) {
  sockaddr_un address;
  if (m_lockDescriptor < 0 || !FillAddress(SocketPath(), address)) {
    return false;
  }
  int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    return false;
  }
  // We hold the lock and nobody answered: a socket file still there is stale.
  unlink(address.sun_path);
  if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(descriptor, 8) != 0) {
    close(descriptor);
    return false;
  }
  m_listenDescriptor = descriptor;
  m_onActivate = std::move(onActivate);
  m_watch = g_unix_fd_add(descriptor, G_IO_IN, &OnConnectionWaiting, this);
  ReleaseLock();
  return true;
}

void CInstanceChecker::AcceptActivationRequests() {
  while (true) {
    int peer = accept4(m_listenDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      return;
    }
    close(peer);
    if (m_onActivate) {
      m_onActivate();
    }
  }
}

}  // namespace platform
