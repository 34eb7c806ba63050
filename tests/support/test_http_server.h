#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

// The local HTTP test server (tests/support/http_test_server.py) on 127.0.0.1, serving files
// from its own temporary folder. Stopped when the object goes. On Linux it is a child process;
// under Wine, where a Linux child can be neither waited for nor stopped, the spawner that
// scripts/test-windows.sh runs on the Linux side (tests/support/http_server_spawner.py) starts
// it, in a folder both sides can name.
class CTestHttpServer {
 public:
  enum class Tls { No, SelfSigned };
  explicit CTestHttpServer(Tls tls = Tls::No);
  ~CTestHttpServer();
  CTestHttpServer(const CTestHttpServer&) = delete;
  CTestHttpServer& operator=(const CTestHttpServer&) = delete;

  int Port() const { return m_port; }
  // "http://127.0.0.1:<port>" (or https) followed by `target`.
  std::string Url(const std::string& target) const;
  // Puts a file where /files/<name> serves it.
  std::filesystem::path AddFile(const std::string& name, std::string_view bytes) const;
  // The ETag that /files/<name> is served with now (it changes with the file).
  std::string ETagOf(const std::string& name) const;
  const std::filesystem::path& Root() const { return m_root; }
  // Every request received so far, oldest first: request_line, method, target,
  // headers ([name, value] pairs) and body_hex.
  std::vector<nlohmann::json> Requests() const;

 private:
  // The server while it runs, in the system's own form.
  class CRunning;
  std::unique_ptr<CRunning> m_running;
  std::filesystem::path m_root;
  std::filesystem::path m_log;
  Tls m_tls;
  int m_port = 0;
};

// A port on 127.0.0.1 on which nothing listens: one that was free a moment ago (bound, looked
// up, then closed again).
int ClosedLocalPort();

// The value of the first header of that name (case-blind) in a logged request, or "".
std::string HeaderValue(const nlohmann::json& request, const std::string& name);
// Bytes of a logged request's body.
std::string RequestBody(const nlohmann::json& request);
