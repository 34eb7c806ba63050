#include "tests/support/test_http_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/ascii_text.h"
#include "tests/support/child_process.h"

CTestHttpServer::CTestHttpServer(Tls tls) : m_tls(tls) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  std::string script = std::string(KESTRANE_SOURCE_DIR) + "/tests/support/http_test_server.py";
  std::string root = m_root.Path().string();
  std::string log = (m_state.Path() / "requests.jsonl").string();
  std::vector<std::string> argv = {"python3", script, "--root", root, "--log", log};
  if (tls == Tls::SelfSigned) {
    argv.push_back("--tls");
  }
  // The server announces its port on its standard output.
  CSpawnOptions options;
  options.m_output = CChildStream::Descriptor(pipeEnds[1]);
  try {
    m_pid = SpawnChild(argv, options);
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

CTestHttpServer::~CTestHttpServer() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    WaitForExit(m_pid);
  }
}

std::string CTestHttpServer::Url(const std::string& target) const {
  return std::string(m_tls == Tls::SelfSigned ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(m_port) + target;
}

std::filesystem::path CTestHttpServer::AddFile(const std::string& name,
                                               std::string_view bytes) const {
  return m_root.Write(name, bytes);
}

std::string CTestHttpServer::ETagOf(const std::string& name) const {
  struct stat status {};
  if (stat((m_root.Path() / name).c_str(), &status) != 0) {
    return {};
  }
  const auto nanoseconds = static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1000000000ULL +
                           static_cast<unsigned long long>(status.st_mtim.tv_nsec);
  char tag[64];
  std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", nanoseconds,
                static_cast<unsigned long long>(status.st_size));
  return tag;
}

std::vector<nlohmann::json> CTestHttpServer::Requests() const {
  std::vector<nlohmann::json> requests;
  std::ifstream log(m_state.Path() / "requests.jsonl");
  for (std::string line; std::getline(log, line);) {
    requests.push_back(nlohmann::json::parse(line));
  }
  return requests;
}

std::string HeaderValue(const nlohmann::json& request, const std::string& name) {
  for (const auto& header : request["headers"]) {
    if (platform::EqualsIgnoringAsciiCase(header[0].get<std::string>(), name)) {
      return header[1].get<std::string>();
    }
  }
  return {};
}

std::string RequestBody(const nlohmann::json& request) {
  std::string hex = request["body_hex"].get<std::string>();
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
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
