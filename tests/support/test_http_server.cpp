#include "tests/support/test_http_server.h"

#include <fstream>

#include "platform/ascii_text.h"

std::string CTestHttpServer::Url(const std::string& target) const {
  return std::string(m_tls == Tls::SelfSigned ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(m_port) + target;
}

std::filesystem::path CTestHttpServer::AddFile(const std::string& name,
                                               std::string_view bytes) const {
  const std::filesystem::path path = m_root / name;
  WriteFileBytes(path, bytes);
  return path;
}

std::vector<nlohmann::json> CTestHttpServer::Requests() const {
  std::vector<nlohmann::json> requests;
  std::ifstream log(m_log);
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
