#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/host_context.h"
#include "host/bridge/bridge_window.h"
#include "host/bridge/dispatch.h"
#include "host/protocol/wire_format.h"
#include "platform/main_loop_sources.h"
#include "platform/posix/socket_watch.h"
#include "platform/posix/unix_socket.h"

// A window's page as the transport sees it.
class IBridgePage {
 public:
  virtual ~IBridgePage() = default;
  // True when the view shows a document loaded from a local file: only such a document may use
  // the bridge, whatever the process serving it claims. Asked for each call as it arrives. The
  // view hears of a new document only after the document's process has begun to run it, so that
  // document's first calls can come first: the answer may dispatch the main loop while the view
  // catches up, and the page may be unregistered meanwhile.
  virtual bool AwaitLocalDocument() = 0;
  // The window on whose behalf the page's calls run.
  virtual IBridgeWindow& BridgeWindow() = 0;
};

// The kestrane end of the transport: a private Unix-domain socket that the web-process
// extensions connect to, one connection per page. A connection counts only once it has
// presented the token, from a process of the same user; then its calls run on the main loop
// through the bridge, and the window can run script in its page.
class CBridgeServer {
 public:
  // How long a connection may take to present its token.
  static constexpr std::chrono::milliseconds kHelloTimeout{10000};

  // Listens in a fresh 0700 folder of the user's runtime folder; nullptr when it cannot.
  static std::unique_ptr<CBridgeServer> Start(
      CHostContext& host, std::chrono::milliseconds helloTimeout = kHelloTimeout);
  // Closes every connection and removes the socket and its folder.
  ~CBridgeServer();
  CBridgeServer(const CBridgeServer&) = delete;
  CBridgeServer& operator=(const CBridgeServer&) = delete;

  // What the extension is handed at start: where to connect and what to present.
  const std::string& SocketPath() const { return m_socketPath; }
  // The private folder the socket is in, ending in "/".
  const std::string& Folder() const { return m_folder; }
  const std::string& Token() const { return m_token; }

  // Calls for `pageId` run on behalf of `page` from now on, until it is unregistered.
  void RegisterPage(std::uint64_t pageId, IBridgePage* page);
  void UnregisterPage(std::uint64_t pageId);

  // Asks the page's current document whether it has a global of that name and, with
  // CallIfDefined, runs "name(argumentText);" in its global scope. Waits for the answer,
  // dispatching the main loop meanwhile (the script may call the bridge). False when the global
  // is missing or the page has no connected local document.
  bool RunScript(std::uint64_t pageId, ScriptMode mode, const std::string& function,
                 const std::string& argumentText);

  // How long a connection may leave what we send it untaken before it is dropped.
  static constexpr std::chrono::milliseconds kSendTimeout{30000};
  // Frames are small until the token is shown; afterwards they carry page strings.
  static constexpr std::size_t kHelloFrameLimit = 1024;
  // A call frame longer than this is passed over unread and its call fails with E_OUTOFMEMORY.
  static constexpr std::size_t kFrameLimit = std::size_t{1} << 30;
  // Connections that have not yet shown the token, at most; a new one takes the place of the
  // one waiting longest.
  static constexpr std::size_t kMaxWaitingConnections = 16;

 private:
  struct CConnection;
  CBridgeServer(CHostContext& host, std::string folder, platform::CSocket listener,
                std::chrono::milliseconds helloTimeout);

  void AcceptConnections();
  void OnInput(const std::shared_ptr<CConnection>& connection);
  void HandleBufferedFrames(const std::shared_ptr<CConnection>& connection);
  void OnFrame(const std::shared_ptr<CConnection>& connection, TransportFrame frame);
  void OnHello(const std::shared_ptr<CConnection>& connection, const CHelloFrame& hello);
  void OnCall(const std::shared_ptr<CConnection>& connection, CCallFrame&& call);
  // Answers the call whose frame could not be read (its payload's head) with `error`, so that
  // the page's bridge serves on; drops the connection when the frame was no call. False when
  // the connection has gone.
  bool RefuseFrame(const std::shared_ptr<CConnection>& connection, std::string_view head,
                   const char* error);
  // KESTRANE_TRACE=1: every call to standard error with its duration. KESTRANE_INSPECTOR=1: a
  // call whose service failed also warns in the calling page's console (the Web Inspector's).
  void TraceCall(std::uint64_t pageId, int id, const CCallFrame& call,
                 const CInvocationResult& result, std::chrono::steady_clock::duration took);
  // Queues the frame and sends what the socket takes now; the rest goes from the main loop as
  // the page reads. Never waits: a page's process may itself be waiting for this thread (WebKit
  // asks the window's process synchronously while it handles input), and a blocking send would
  // hang both. False when the connection has gone.
  bool Send(const std::shared_ptr<CConnection>& connection, const TransportFrame& frame);
  void SendQueued(const std::shared_ptr<CConnection>& connection);
  void Drop(const std::shared_ptr<CConnection>& connection);
  std::size_t WaitingConnections() const;
  void DropOldestWaitingConnection();

  CHostContext& m_host;
  std::chrono::milliseconds m_helloTimeout;
  std::string m_folder;
  std::string m_socketPath;
  std::string m_token;
  platform::CSocket m_listener;
  platform::CMainLoopSource m_acceptWatch;
  std::map<std::uint64_t, std::shared_ptr<CConnection>> m_connections;  // by accept number
  std::map<std::uint64_t, IBridgePage*> m_pages;
  // The connection serving each page's current local document.
  std::map<std::uint64_t, std::weak_ptr<CConnection>> m_currentConnection;
  std::map<std::uint32_t, std::optional<bool>> m_scriptAnswers;
  std::uint32_t m_nextScriptId = 1;
  std::uint64_t m_acceptedConnections = 0;
  const bool m_warnFailures;
  const bool m_traceCalls;
};
