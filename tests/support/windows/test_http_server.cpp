// The test HTTP server under Wine: the spawner on the Linux side (tests/support/
// http_server_spawner.py, its port in KESTRANE_TEST_SERVER_SPAWNER) runs it for us, in a folder
// under KESTRANE_TEST_SERVER_ROOT, a Linux folder that Wine shows as drive Z:.

#include "tests/support/test_http_server.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <stdexcept>
#include <system_error>

#include "http/percent_encoding.h"
#include "platform/windows/utf16_text.h"

namespace {

void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) {
    throw std::runtime_error("cannot start Winsock");
  }
}

std::wstring EnvironmentValue(const wchar_t* name) {
  std::wstring value(32768, L'\0');
  const DWORD length =
      GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

// A path as one word of the spawner's lines: "%" too, since the spawner decodes the word.
std::string PercentEncoded(const std::string& path) {
  return http::PercentEncode(path, "%");
}

}  // namespace

// The connection to the spawner, which keeps the server running while it lasts, and the folder
// that holds the server's root and log.
class CTestHttpServer::CRunning {
 public:
  CRunning() {
    const std::wstring spawner = EnvironmentValue(L"KESTRANE_TEST_SERVER_SPAWNER");
    const std::wstring sharedRoot = EnvironmentValue(L"KESTRANE_TEST_SERVER_ROOT");
    if (spawner.empty() || sharedRoot.empty()) {
      throw std::runtime_error(
          "KESTRANE_TEST_SERVER_SPAWNER and KESTRANE_TEST_SERVER_ROOT are not set: run the tests "
          "through scripts/test-windows.sh");
    }
    Connect(static_cast<unsigned short>(std::stoi(spawner)));
    MakeFolder(sharedRoot);
  }

  ~CRunning() {
    if (m_link != INVALID_SOCKET) {
      // Waiting for the answer means the server is gone when the object is.
      if (SendLine("STOP")) {
        ReadLine();
      }
      closesocket(m_link);
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  // The same place as the Linux side names it.
  std::string LinuxPath(const std::string& name) const { return m_linuxFolder + "/" + name; }

  bool SendLine(const std::string& line) {
    const std::string bytes = line + "\n";
    return send(m_link, bytes.data(), static_cast<int>(bytes.size()), 0) ==
           static_cast<int>(bytes.size());
  }

  // The next line the spawner sends, without its end; "" when the connection ended.
  std::string ReadLine() {
    for (;;) {
      if (std::size_t end = m_pending.find('\n'); end != std::string::npos) {
        std::string line = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return line;
      }
      char buffer[256];
      const int count = recv(m_link, buffer, sizeof buffer, 0);
      if (count <= 0) {
        return {};
      }
      m_pending.append(buffer, static_cast<std::size_t>(count));
    }
  }

  std::filesystem::path m_folder;

 private:
  // A folder of this server's own under the shared root, seen from both sides.
  void MakeFolder(const std::wstring& sharedRoot) {
    static std::atomic<unsigned> counter{0};
    std::wstring windowsRoot = L"Z:" + sharedRoot;
    for (wchar_t& c : windowsRoot) {
      c = c == L'/' ? L'\\' : c;
    }
    for (;;) {
      const std::wstring name =
          L"server-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
      const std::wstring folder = windowsRoot + L"\\" + name;
      if (CreateDirectoryW(folder.c_str(), nullptr)) {
        m_folder = folder;
        // Linux paths are UTF-8 bytes; Wine hands them over as UTF-16.
        m_linuxFolder = platform::Utf16ToUtf8(sharedRoot) + "/" + platform::Utf16ToUtf8(name);
        break;
      }
      if (GetLastError() != ERROR_ALREADY_EXISTS) {
        throw std::runtime_error("cannot create a folder for the test HTTP server under Z:");
      }
    }
    std::filesystem::create_directory(m_folder / "root");
  }

  void Connect(unsigned short port) {
    StartWinsock();
    m_link = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (m_link == INVALID_SOCKET ||
        connect(m_link, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot reach the test server spawner");
    }
  }

  SOCKET m_link = INVALID_SOCKET;
  std::string m_pending;
  std::string m_linuxFolder;
};

CTestHttpServer::CTestHttpServer(Tls tls) : m_running(std::make_unique<CRunning>()), m_tls(tls) {
  m_root = m_running->m_folder / "root";
  m_log = m_running->m_folder / "requests.jsonl";
  std::string start = "START " + PercentEncoded(m_running->LinuxPath("root")) + " " +
                      PercentEncoded(m_running->LinuxPath("requests.jsonl"));
  if (tls == Tls::SelfSigned) {
    start += " tls";
  }
  const std::string answer = m_running->SendLine(start) ? m_running->ReadLine() : "";
  if (answer.rfind("PORT ", 0) != 0) {
    throw std::runtime_error("the test HTTP server did not start: " + answer);
  }
  m_port = std::stoi(answer.substr(5));
}

CTestHttpServer::~CTestHttpServer() = default;

// Asked of the Linux side: the file's time there is finer than Windows shows it.
std::string CTestHttpServer::ETagOf(const std::string& name) const {
  const std::string answer =
      m_running->SendLine("ETAG " + PercentEncoded(m_running->LinuxPath("root/" + name)))
          ? m_running->ReadLine()
          : "";
  return answer.size() > 5 ? answer.substr(5) : std::string();
}

int ClosedLocalPort() {
  StartWinsock();
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(probe);
  return ntohs(address.sin_port);
}
