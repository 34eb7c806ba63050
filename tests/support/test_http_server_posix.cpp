#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/test_http_server.h"

// The server as a child process of the test, in temporary folders of its own.
class CTestHttpServer::CRunning {
 public:
  ~CRunning() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      WaitForExit(m_pid);
    }
  }

  CTempFolder m_root;
  CTempFolder m_state;
  pid_t m_pid = -1;
};

CTestHttpServer::CTestHttpServer(Tls tls) : m_running(std::make_unique<CRunning>()), m_tls(tls) {
  m_root = m_running->m_root.Path();
  m_log = m_running->m_state.Path() / "requests.jsonl";
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  std::string script = std::string(KESTRANE_SOURCE_DIR) + "/tests/support/http_test_server.py";
  std::vector<std::string> argv = {"python3",       script,  "--root",
                                   m_root.string(), "--log", m_log.string()};
  if (tls == Tls::SelfSigned) {
    argv.push_back("--tls");
  }
  // The server announces its port on its standard output.
  CSpawnOptions options;
  options.m_output = CChildStream::Descriptor(pipeEnds[1]);
  try {
    m_running->m_pid = SpawnChild(argv, options);
  } catch (const std::runtime_error&) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    throw std::runtime_error("cannot start the test HTTP server");
  }
  close(pipeEnds[1]);
  FILE* output = fdopen(pipeEnds[0], "r");
  char line[64] = {};
  bool announced =
      fgets(line, sizeof line, output) != nullptr && std::sscanf(line, "PORT %d", &m_port) == 1;
  fclose(output);
  if (!announced) {
    throw std::runtime_error("the test HTTP server did not start");
  }
}

CTestHttpServer::~CTestHttpServer() = default;

std::string CTestHttpServer::ETagOf(const std::string& name) const {
  struct stat status {};
  if (stat((m_root / name).c_str(), &status) != 0) {
    return {};
  }
  const auto nanoseconds = static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ULL +
                           static_cast<unsigned long long>(status.st_mtim.tv_nsec);
  char tag[64];
  std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", nanoseconds,
                static_cast<unsigned long long>(status.st_size));
  return tag;
}

int ClosedLocalPort() {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}
