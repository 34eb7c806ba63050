#include "tests/exchange/network_failures.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port on 127.0.0.1 that was free a moment ago: bound, looked up, then closed again.
int ClosedPort() {
  int socketFd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
  close(socketFd);
  return ntohs(address.sin_port);
}

}  // namespace

std::vector<CUnreachableUrl> UnreachableUrls() {
  return {
      {"closed port", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"},
      {"unresolvable", "http://no-such-host.invalid/status/200"},
      {"empty", ""},
      {"no host", "http:///status/200"},
      {"port too large", "http://127.0.0.1:65536/"},
      {"port not a number", "http://127.0.0.1:8o/"},
  };
}
