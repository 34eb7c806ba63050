#include "tests/exchange/network_failures.h"

#include "tests/support/test_http_server.h"

std::vector<CUnreachableUrl> UnreachableUrls() {
  return {
      {"closed port", "http://127.0.0.1:" + std::to_string(ClosedLocalPort()) + "/"},
      {"unresolvable", "http://no-such-host.invalid/status/200"},
      {"empty", ""},
      {"no host", "http:///status/200"},
      {"port too large", "http://127.0.0.1:65536/"},
      {"port not a number", "http://127.0.0.1:8o/"},
  };
}
