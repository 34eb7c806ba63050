#include "host/transport/bridge_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/bridge/bridge_table.h"
#include "host/bridge/call_trace.h"
#include "host/bridge/dispatch.h"
#include "platform/constant_time.h"
#include "platform/message_loop.h"
#include "platform/private_folder.h"
#include "platform/random_token.h"

namespace {

// Bytes taken from one connection per wake-up; more wait for the next turn of the loop, so that
// one busy page cannot starve the others.
constexpr std::size_t kReadChunk = 1 << 16;
constexpr int kReadsPerWakeUp = 64;

// The error of a call that the window refuses: its view no longer shows a local document.
constexpr const char* kAccessDenied = "E_ACCESSDENIED";
// The error of a call whose frame cannot be read.
constexpr const char* kMalformedCall = "E_UNEXPECTED";

bool EnvironmentSays1(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The text as a script string literal: JSON's escapes, plus the two line separators that
// JSON allows in strings and older script engines do not.
std::string ScriptStringLiteral(std::string_view text) {
  std::string literal = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      literal += escaped;
    } else if (c == 0xE2 && text.substr(i, 3) == "\xE2\x80\xA8") {
      literal += "\\u2028";
      i += 2;
    } else if (c == 0xE2 && text.substr(i, 3) == "\xE2\x80\xA9") {
      literal += "\\u2029";
      i += 2;
    } else {
      literal += static_cast<char>(c);
    }
  }
  return literal + "\"";
}

}  // namespace

struct CBridgeServer::CConnection {
  explicit CConnection(platform::CSocket socket) : m_socket(std::move(socket)) {}

  platform::CSocket m_socket;
  CFrameReader m_reader{kHelloFrameLimit};
  platform::CMainLoopSource m_watch;
  platform::CMainLoopSource m_helloDeadline;
  // Frames sent but not yet taken by the socket, from m_unsentFrom on; while there are any, a
  // watch sends more as room comes and a deadline drops a page that takes nothing.
  std::string m_unsent;
  std::size_t m_unsentFrom = 0;
  platform::CMainLoopSource m_roomWatch;
  platform::CMainLoopSource m_sendDeadline;
  bool m_authenticated = false;
  bool m_closed = false;
  bool m_bufferedFramesPosted = false;
  std::uint64_t m_pageId = 0;
  // Its place in the order of acceptance.
  std::uint64_t m_acceptedNumber = 0;
};

std::unique_ptr<CBridgeServer> CBridgeServer::Start(CHostContext& host,
                                                    std::chrono::milliseconds helloTimeout) {
  auto created = platform::CreatePrivateFolder("kestrane");
  if (!created) {
    return nullptr;
  }
  std::string folder = std::move(*created);
  auto listener = platform::ListenOnUnixSocket(folder + "bridge.socket");
  if (!listener) {
    platform::RemoveSocketAndFolder(folder + "bridge.socket", folder);
    return nullptr;
  }
  std::unique_ptr<CBridgeServer> server(
      new CBridgeServer(host, std::move(folder), std::move(*listener), helloTimeout));
  if (server->m_token.empty()) {
    return nullptr;
  }
  return server;
}

CBridgeServer::CBridgeServer(CHostContext& host, std::string folder, platform::CSocket listener,
                             std::chrono::milliseconds helloTimeout)
    : m_host(host),
      m_helloTimeout(helloTimeout),
      m_folder(std::move(folder)),
      m_socketPath(m_folder + "bridge.socket"),
      m_token(platform::RandomHex(32).value_or(std::string())),
      m_listener(std::move(listener)),
      m_warnFailures(EnvironmentSays1("KESTRANE_INSPECTOR")),
      m_traceCalls(EnvironmentSays1("KESTRANE_TRACE")) {
  m_acceptWatch = platform::WatchForInput(m_listener, [this] { AcceptConnections(); });
}

CBridgeServer::~CBridgeServer() {
  for (auto& [number, connection] : m_connections) {
    connection->m_closed = true;
    connection->m_watch.Remove();
    connection->m_helloDeadline.Remove();
    connection->m_roomWatch.Remove();
    connection->m_sendDeadline.Remove();
    connection->m_socket.Close();
  }
  m_connections.clear();
  m_acceptWatch.Remove();
  m_listener.Close();
  platform::RemoveSocketAndFolder(m_socketPath, m_folder);
}

void CBridgeServer::RegisterPage(std::uint64_t pageId, IBridgePage* page) {
  m_pages[pageId] = page;
}

void CBridgeServer::UnregisterPage(std::uint64_t pageId) {
  m_pages.erase(pageId);
  m_currentConnection.erase(pageId);
}

std::size_t CBridgeServer::WaitingConnections() const {
  std::size_t waiting = 0;
  for (const auto& [number, connection] : m_connections) {
    waiting += connection->m_authenticated ? 0 : 1;
  }
  return waiting;
}

void CBridgeServer::DropOldestWaitingConnection() {
  std::shared_ptr<CConnection> oldest;
  for (const auto& [number, connection] : m_connections) {
    if (!connection->m_authenticated &&
        (!oldest || connection->m_acceptedNumber < oldest->m_acceptedNumber)) {
      oldest = connection;
    }
  }
  if (oldest) {
    Drop(oldest);
  }
}

void CBridgeServer::AcceptConnections() {
  while (auto socket = platform::AcceptConnection(m_listener)) {
    // Only this user's processes may even try a token.
    if (!platform::PeerIsSameUser(*socket)) {
      continue;
    }
    // A flood of connections that never show one must not hold descriptors, nor lock out a
    // page that comes later: the one waiting longest gives up its place.
    if (WaitingConnections() >= kMaxWaitingConnections) {
      DropOldestWaitingConnection();
    }
    auto connection = std::make_shared<CConnection>(std::move(*socket));
    connection->m_acceptedNumber = m_acceptedConnections++;
    std::weak_ptr<CConnection> weak = connection;
    connection->m_watch = platform::WatchForInput(connection->m_socket, [this, weak] {
      if (auto alive = weak.lock()) {
        OnInput(alive);
      }
    });
    connection->m_helloDeadline = platform::RunOnceAfter(m_helloTimeout, [this, weak] {
      if (auto alive = weak.lock(); alive && !alive->m_authenticated) {
        Drop(alive);
      }
    });
    const std::uint64_t number = connection->m_acceptedNumber;
    m_connections[number] = std::move(connection);
  }
}

void CBridgeServer::OnInput(const std::shared_ptr<CConnection>& connection) {
  for (int read = 0; read < kReadsPerWakeUp && !connection->m_closed; ++read) {
    platform::ReceiveStatus status;
    try {
      status = platform::ReceiveAvailable(connection->m_socket, connection->m_reader.Buffer(),
                                          kReadChunk);
    } catch (const std::bad_alloc&) {
      // Bytes already taken from the socket could not be kept: the stream cannot be followed.
      Drop(connection);
      return;
    }
    if (status == platform::ReceiveStatus::Closed) {
      Drop(connection);
      return;
    }
    // A short read took everything there was: asking again would only cost a call that finds
    // nothing. Bytes that come later wake the watch again.
    if (status == platform::ReceiveStatus::NothingYet ||
        status == platform::ReceiveStatus::AllWaiting) {
      break;
    }
  }
  HandleBufferedFrames(connection);
}

void CBridgeServer::HandleBufferedFrames(const std::shared_ptr<CConnection>& connection) {
  // A frame handler may run a nested loop in which this connection's later frames are read and
  // handled; each frame is taken from the reader exactly once, so the order holds.
  while (!connection->m_closed) {
    std::optional<std::string> payload;
    try {
      payload = connection->m_reader.Next();
    } catch (const std::bad_alloc&) {
      // No room for the frame whose bytes are coming: they are passed over as they arrive, and
      // its call fails below once they have.
      if (!connection->m_reader.PassOverCurrentFrame()) {
        Drop(connection);
        return;
      }
      continue;
    }
    if (!payload) {
      if (auto head = connection->m_reader.TakePassedOverHead()) {
        if (!RefuseFrame(connection, *head, BridgeErrorName(BridgeError::OutOfMemory))) {
          return;
        }
        continue;
      }
      if (connection->m_reader.Failed()) {
        Drop(connection);
      }
      return;
    }
    std::optional<TransportFrame> frame;
    const char* refusal = kMalformedCall;
    try {
      frame = DecodeFramePayload(*payload);
    } catch (const std::bad_alloc&) {
      refusal = BridgeErrorName(BridgeError::OutOfMemory);
    }
    // The frame's bytes go before its call runs: a long string argument is held once.
    std::string head = payload->substr(0, CFrameReader::kPassedOverHead);
    payload.reset();
    if (!frame) {
      if (!RefuseFrame(connection, head, refusal)) {
        return;
      }
      continue;
    }
    // Frames read together with this one would not wake the socket's watch: a handler that runs
    // a nested loop (a copy, a modal window) must still see them, as it sees later ones.
    if (connection->m_reader.Pending() > 0 && !connection->m_bufferedFramesPosted) {
      connection->m_bufferedFramesPosted = true;
      std::weak_ptr<CConnection> weak = connection;
      platform::PostToMainLoop([this, weak] {
        if (auto alive = weak.lock()) {
          alive->m_bufferedFramesPosted = false;
          HandleBufferedFrames(alive);
        }
      });
    }
    OnFrame(connection, std::move(*frame));
  }
}

void CBridgeServer::OnFrame(const std::shared_ptr<CConnection>& connection, TransportFrame frame) {
  if (!connection->m_authenticated) {
    if (auto* hello = std::get_if<CHelloFrame>(&frame)) {
      OnHello(connection, *hello);
    } else {
      Drop(connection);
    }
    return;
  }
  if (auto* call = std::get_if<CCallFrame>(&frame)) {
    OnCall(connection, std::move(*call));
  } else if (auto* done = std::get_if<CScriptDoneFrame>(&frame)) {
    auto answer = m_scriptAnswers.find(done->m_scriptId);
    if (answer != m_scriptAnswers.end()) {
      answer->second = done->m_found;
    }
  } else if (std::holds_alternative<CDocumentFrame>(frame)) {
    m_currentConnection[connection->m_pageId] = connection;
  } else {
    Drop(connection);
  }
}

void CBridgeServer::OnHello(const std::shared_ptr<CConnection>& connection,
                            const CHelloFrame& hello) {
  if (!platform::EqualInConstantTime(hello.m_token, m_token)) {
    Drop(connection);
    return;
  }
  connection->m_authenticated = true;
  connection->m_pageId = hello.m_pageId;
  connection->m_reader.SetPayloadLimit(kFrameLimit, CFrameReader::Oversize::PassOver);
  connection->m_helloDeadline.Remove();
  CWelcomeFrame welcome;
  for (const auto& method : BridgeMethodTable()) {
    welcome.m_methodNames.emplace_back(method.m_name);
  }
  Send(connection, welcome);
}

bool CBridgeServer::RefuseFrame(const std::shared_ptr<CConnection>& connection,
                                std::string_view head, const char* error) {
  // Only a call of a page that has shown the token is answered; anything else ends the
  // connection.
  auto callId = CallIdOfPayloadHead(head);
  if (!connection->m_authenticated || !callId) {
    Drop(connection);
    return false;
  }
  CReplyFrame reply;
  reply.m_callId = *callId;
  reply.m_error = error;
  return Send(connection, reply);
}

void CBridgeServer::OnCall(const std::shared_ptr<CConnection>& connection, CCallFrame&& call) {
  CReplyFrame reply;
  reply.m_callId = call.m_callId;
  auto page = m_pages.find(connection->m_pageId);
  const bool local = page != m_pages.end() && page->second->AwaitLocalDocument();
  // The wait may have closed the window.
  page = m_pages.find(connection->m_pageId);
  if (!local || page == m_pages.end()) {
    reply.m_error = kAccessDenied;
  } else if (auto id = LookUpBridgeMethod(call.m_method)) {
    // A traced call keeps its arguments for the trace line; the others give each one up as
    // soon as it is converted.
    const bool tracing = m_traceCalls || m_warnFailures;
    const auto started = std::chrono::steady_clock::now();
    CInvocationResult result =
        tracing ? InvokeBridgeMethod(*id, call.m_arguments, m_host, page->second->BridgeWindow())
                : InvokeBridgeMethod(*id, std::move(call.m_arguments), m_host,
                                     page->second->BridgeWindow());
    const auto took = std::chrono::steady_clock::now() - started;
    if (m_traceCalls || (m_warnFailures && result.m_failure.m_failed)) {
      TraceCall(connection->m_pageId, *id, call, result, took);
    }
    if (result.m_error) {
      reply.m_error = BridgeErrorName(*result.m_error);
    } else {
      reply.m_value = std::move(result.m_value);
    }
  } else {
    reply.m_error = BridgeErrorName(BridgeError::UnknownName);
  }
  if (connection->m_closed) {
    return;
  }
  try {
    Send(connection, reply);
  } catch (const std::bad_alloc&) {
    // The answer could not be framed (a very long result): the call fails instead.
    Send(connection, CReplyFrame{call.m_callId, BridgeErrorName(BridgeError::OutOfMemory), {}});
  }
}

void CBridgeServer::TraceCall(std::uint64_t pageId, int id, const CCallFrame& call,
                              const CInvocationResult& result,
                              std::chrono::steady_clock::duration took) {
  const std::string text =
      DescribeBridgeCall(BridgeMethodTable()[id - 1].m_name, call.m_arguments, result);
  if (m_traceCalls) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    std::fprintf(stderr, "kestrane: %s (%lld µs)\n", text.c_str(), static_cast<long long>(micros));
  }
  if (m_warnFailures && result.m_failure.m_failed) {
    // The page's script waits for this call's reply and meanwhile runs what kestrane sends it,
    // so the warning lands in the calling page before its result. The transport runs calls of
    // globals only: eval of a literal is one that every page has.
    RunScript(pageId, ScriptMode::CallIfDefined, "eval",
              ScriptStringLiteral("console.warn(" + ScriptStringLiteral(text) + ")"));
  }
}

bool CBridgeServer::Send(const std::shared_ptr<CConnection>& connection,
                         const TransportFrame& frame) {
  if (connection->m_closed) {
    return false;
  }
  // A long reply is held once: moved in, not copied, when nothing waits before it.
  if (connection->m_unsent.empty()) {
    connection->m_unsent = EncodeFrame(frame);
  } else {
    connection->m_unsent += EncodeFrame(frame);
  }
  SendQueued(connection);
  return !connection->m_closed;
}

void CBridgeServer::SendQueued(const std::shared_ptr<CConnection>& connection) {
  bool tookSome = false;
  while (connection->m_unsentFrom < connection->m_unsent.size()) {
    auto sent = platform::SendAvailable(
        connection->m_socket,
        std::string_view(connection->m_unsent).substr(connection->m_unsentFrom));
    if (!sent) {
      Drop(connection);
      return;
    }
    if (*sent == 0) {
      break;
    }
    connection->m_unsentFrom += *sent;
    tookSome = true;
  }
  if (connection->m_unsentFrom == connection->m_unsent.size()) {
    // The room a long reply took goes back now, not when the page closes.
    connection->m_unsent.clear();
    connection->m_unsent.shrink_to_fit();
    connection->m_unsentFrom = 0;
    connection->m_roomWatch.Remove();
    connection->m_sendDeadline.Remove();
    return;
  }
  std::weak_ptr<CConnection> weak = connection;
  if (!connection->m_roomWatch.IsActive()) {
    connection->m_roomWatch = platform::WatchForOutput(connection->m_socket, [this, weak] {
      if (auto alive = weak.lock()) {
        SendQueued(alive);
      }
    });
  }
  if (tookSome || !connection->m_sendDeadline.IsActive()) {
    connection->m_sendDeadline = platform::RunOnceAfter(kSendTimeout, [this, weak] {
      if (auto alive = weak.lock()) {
        Drop(alive);
      }
    });
  }
}

void CBridgeServer::Drop(const std::shared_ptr<CConnection>& connection) {
  if (connection->m_closed) {
    return;
  }
  connection->m_closed = true;
  connection->m_watch.Remove();
  connection->m_helloDeadline.Remove();
  connection->m_roomWatch.Remove();
  connection->m_sendDeadline.Remove();
  connection->m_unsent.clear();
  m_connections.erase(connection->m_acceptedNumber);
  connection->m_socket.Close();
}

bool CBridgeServer::RunScript(std::uint64_t pageId, ScriptMode mode, const std::string& function,
                              const std::string& argumentText) {
  auto current = m_currentConnection.find(pageId);
  if (current == m_currentConnection.end()) {
    return false;
  }
  std::shared_ptr<CConnection> connection = current->second.lock();
  if (!connection || connection->m_closed) {
    return false;
  }
  const std::uint32_t id = m_nextScriptId++;
  m_scriptAnswers[id] = std::nullopt;
  bool found = false;
  if (Send(connection, CScriptFrame{id, mode, function, argumentText})) {
    // The page may call the bridge while the script runs: those calls arrive and run here.
    platform::RunMessagesUntil([&] {
      return m_scriptAnswers[id].has_value() || connection->m_closed || !m_pages.contains(pageId);
    });
    found = m_scriptAnswers[id].value_or(false);
  }
  m_scriptAnswers.erase(id);
  return found;
}
