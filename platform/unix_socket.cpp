#include "platform/unix_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/unix_address.h"

namespace platform {

namespace {

// A folder nobody but this user can own or reach into: another user's folder, or one with group
// or other bits, could be read, replaced or taken over by someone else.
bool IsPrivateFolder(const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

// An absolute folder named by the environment variable `name`, ending in "/"; "" when it is not
// set or not absolute.
std::string FolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') {
    return {};
  }
  std::string folder = value;
  return folder.back() == '/' ? folder : folder + "/";
}

// The user's cache folder ($XDG_CACHE_HOME, or .cache in the home folder), made with mode 0700
// when missing; "" when there is none or someone else could change what is in it.
std::string UserCacheFolder() {
  std::string cache = FolderFromEnvironment("XDG_CACHE_HOME");
  if (cache.empty()) {
    std::string home = FolderFromEnvironment("HOME");
    if (home.empty()) {
      return {};
    }
    cache = home + ".cache/";
  }
  mkdir(cache.c_str(), 0700);
  struct stat status {};
  // It may be a link (to a larger disk) and need not be private, but it must be the user's and
  // writable by nobody else, or our folder inside it could be swapped for another.
  if (stat(cache.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      (status.st_uid != geteuid() && status.st_uid != 0) || (status.st_mode & 022) != 0) {
    return {};
  }
  return cache;
}

}  // namespace

std::string UserRuntimeFolder() {
  struct stat status {};
  std::string runtime = FolderFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty() && stat(runtime.c_str(), &status) == 0 && IsPrivateFolder(status)) {
    return runtime;
  }
  // Never a shared folder such as /tmp: another user could create our name there first.
  std::string cache = UserCacheFolder();
  if (cache.empty()) {
    return {};
  }
  std::string folder = cache + "kestrane";
  mkdir(folder.c_str(), 0700);
  // lstat: a link planted under our name is not our folder.
  if (lstat(folder.c_str(), &status) != 0 || !IsPrivateFolder(status)) {
    return {};
  }
  return folder + "/";
}

std::string CreatePrivateFolder(const std::string& prefix) {
  std::string runtime = UserRuntimeFolder();
  if (runtime.empty()) {
    return {};
  }
  std::string pattern = runtime + prefix + "-XXXXXX";
  // mkdtemp makes the folder with mode 0700 under a name nobody else has taken.
  if (mkdtemp(pattern.data()) == nullptr) {
    return {};
  }
  return pattern + "/";
}

void RemoveSocketAndFolder(const std::string& socketPath, const std::string& folder) {
  unlink(socketPath.c_str());
  rmdir(folder.c_str());
}

std::string RandomHex(std::size_t byteCount) {
  std::string bytes(byteCount, '\0');
  std::size_t filled = 0;
  while (filled < byteCount) {
    ssize_t count = getrandom(bytes.data() + filled, byteCount - filled, 0);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return {};
    }
    filled += static_cast<std::size_t>(count);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(byteCount * 2);
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

bool EqualInConstantTime(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

CResult<CSocket> ListenOnUnixSocket(const std::string& osPath) {
  sockaddr_un address;
  if (!FillUnixAddress(osPath, address)) {
    return CError::System(ENAMETOOLONG);
  }
  CSocket listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.IsOpen()) {
    return CError::FromErrno();
  }
  unlink(address.sun_path);
  if (bind(listener.Descriptor(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener.Descriptor(), 16) != 0) {
    return CError::FromErrno();
  }
  return listener;
}

CResult<CSocket> AcceptConnection(const CSocket& listener) {
  int descriptor;
  do {
    descriptor = accept4(listener.Descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    return CError::FromErrno();
  }
  return CSocket(descriptor);
}

CResult<CSocket> ConnectToUnixSocket(const std::string& osPath) {
  sockaddr_un address;
  if (!FillUnixAddress(osPath, address)) {
    return CError::System(ENAMETOOLONG);
  }
  CSocket connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.IsOpen()) {
    return CError::FromErrno();
  }
  if (connect(connection.Descriptor(), reinterpret_cast<sockaddr*>(&address), sizeof address) !=
      0) {
    return CError::FromErrno();
  }
  return connection;
}

bool PeerIsSameUser(const CSocket& socket) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return getsockopt(socket.Descriptor(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         size == sizeof credentials && credentials.uid == getuid();
}

ReceiveStatus ReceiveAvailable(const CSocket& socket, std::string& into, std::size_t limit) {
  // Read into the stack, not into `into` grown by `limit`: growing a string fills it first, and
  // filling 64 KB for every message of a few dozen bytes cost more than reading it.
  char piece[1 << 16];
  std::size_t wanted = std::min(limit, sizeof piece);
  ssize_t count;
  do {
    count = recv(socket.Descriptor(), piece, wanted, MSG_DONTWAIT);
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

bool SendAll(const CSocket& socket, std::string_view bytes, int timeoutMilliseconds) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t count = send(socket.Descriptor(), bytes.data() + sent, bytes.size() - sent,
                         MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting{socket.Descriptor(), POLLOUT, 0};
      int ready;
      do {
        ready = poll(&waiting, 1, timeoutMilliseconds);
      } while (ready < 0 && errno == EINTR);
      if (ready <= 0 || (waiting.revents & (POLLERR | POLLHUP)) != 0) {
        return false;
      }
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace platform
