#include "host/webext/page_connection.h"

#include <gio/gunixsocketaddress.h>

#include <algorithm>
#include <source_location>

namespace {

// Kestrane answers the token at once; a silent peer is not kestrane.
constexpr guint kWelcomeTimeoutSeconds = 10;
constexpr gsize kReadChunk = 1 << 16;
// Replies carry page strings (a whole file read by the page); anything beyond this is not sane.
constexpr std::size_t kFrameLimit = std::size_t{1} << 30;
// How long a call waits for its reply on the socket alone before it runs the main loop: longer
// than a round trip to kestrane, short against a frame of the display.
constexpr gint64 kQuickReplyMicroseconds = 1000;

// The connection's rules (above its members) are checked in every build: assert() would vanish
// under the NDEBUG of release builds. A broken rule would hand a reply to the wrong call or run
// page script out of order, so the process stops at once and says which rule broke and where.
void CheckRule(bool holds, const char* rule,
               std::source_location where = std::source_location::current()) {
  if (!holds) {
    g_error("%s:%u: page connection rule broken: %s", where.file_name(),
            static_cast<unsigned>(where.line()), rule);
  }
}

}  // namespace

std::unique_ptr<CPageConnection> CPageConnection::Open(const std::string& socketPath,
                                                       const std::string& token,
                                                       std::uint64_t pageId,
                                                       ScriptRunner runScript) {
  GSocketClient* client = g_socket_client_new();
  GSocketAddress* address = g_unix_socket_address_new(socketPath.c_str());
  GSocketConnection* connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr);
  g_object_unref(address);
  g_object_unref(client);
  if (connection == nullptr) {
    return nullptr;
  }
  return Open(connection, token, pageId, std::move(runScript));
}

std::unique_ptr<CPageConnection> CPageConnection::Open(GSocketConnection* connection,
                                                       const std::string& token,
                                                       std::uint64_t pageId,
                                                       ScriptRunner runScript) {
  std::unique_ptr<CPageConnection> page(new CPageConnection(connection, std::move(runScript)));
  g_socket_set_timeout(page->m_socket, kWelcomeTimeoutSeconds);
  if (!page->Send(CHelloFrame{token, pageId})) {
    return nullptr;
  }
  while (true) {
    if (auto payload = page->m_reader.Next()) {
      auto frame = DecodeFramePayload(*payload);
      auto* welcome = frame ? std::get_if<CWelcomeFrame>(&*frame) : nullptr;
      if (welcome == nullptr) {
        return nullptr;
      }
      page->m_methodNames = std::move(welcome->m_methodNames);
      break;
    }
    if (page->m_reader.Failed() || !page->Receive(true)) {
      return nullptr;
    }
  }
  // A call may wait as long as its method runs (a modal window, a picker).
  g_socket_set_timeout(page->m_socket, 0);
  page->m_watch = g_socket_create_source(page->m_socket, G_IO_IN, nullptr);
  g_source_set_callback(page->m_watch, G_SOURCE_FUNC(&CPageConnection::OnReadable), page.get(),
                        nullptr);
  // Script requests run from the watch and may call the bridge; that call's wait must be able
  // to dispatch the watch again, or its own reply would never be read.
  g_source_set_can_recurse(page->m_watch, TRUE);
  g_source_attach(page->m_watch, g_main_context_default());
  // Frames read together with the welcome (rule 4).
  if (page->m_reader.Pending() > 0) {
    page->ScheduleIdleHandling();
  }
  page->CheckWorkIsPickedUp();
  return page;
}

CPageConnection::CPageConnection(GSocketConnection* connection, ScriptRunner runScript)
    : m_connection(connection),
      m_socket(g_socket_connection_get_socket(connection)),
      m_reader(kFrameLimit),
      m_runScript(std::move(runScript)),
      m_spin(g_get_num_processors() > 1) {}

CPageConnection::~CPageConnection() {
  Close();
}

void CPageConnection::Close() {
  if (m_idle != 0) {
    g_source_remove(m_idle);
    m_idle = 0;
  }
  if (m_watch != nullptr) {
    g_source_destroy(m_watch);
    g_source_unref(m_watch);
    m_watch = nullptr;
  }
  if (m_connection != nullptr) {
    g_io_stream_close(G_IO_STREAM(m_connection), nullptr, nullptr);
    g_object_unref(m_connection);
    m_connection = nullptr;
    m_socket = nullptr;
  }
  m_replies.clear();
  m_heldScripts.clear();
}

bool CPageConnection::Send(const TransportFrame& frame) {
  if (m_socket == nullptr) {
    return false;
  }
  std::string bytes = EncodeFrame(frame);
  gsize sent = 0;
  while (sent < bytes.size()) {
    GError* error = nullptr;
    gssize count = g_socket_send_with_blocking(m_socket, bytes.data() + sent, bytes.size() - sent,
                                               FALSE, nullptr, &error);
    if (count > 0) {
      sent += static_cast<gsize>(count);
      continue;
    }
    const bool wouldBlock =
        error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
    g_clear_error(&error);
    if (!wouldBlock) {
      Close();
      return false;
    }
    // Kestrane may be sending to us at the same moment (a long reply, a script): take in what
    // it sends while we wait, or both ends would wait for the other to read.
    if (!g_socket_condition_wait(m_socket, static_cast<GIOCondition>(G_IO_OUT | G_IO_IN), nullptr,
                                 nullptr)) {
      Close();
      return false;
    }
    if ((g_socket_condition_check(m_socket, G_IO_IN) & G_IO_IN) != 0 && !Receive(false)) {
      return false;
    }
  }
  // Frames taken in while sending (rule 4).
  if (m_reader.Pending() > 0) {
    ScheduleIdleHandling();
  }
  CheckRule(m_socket == nullptr || m_reader.Pending() == 0 || m_idle != 0,
            "bytes read while sending are handled when the send ends");
  return true;
}

bool CPageConnection::Receive(bool blocking) {
  return ReceiveSome(blocking) != Received::Closed;
}

CPageConnection::Received CPageConnection::ReceiveSome(bool blocking) {
  if (m_socket == nullptr) {
    return Received::Closed;
  }
  // Read into the stack, not into the reader's buffer grown by a whole chunk: growing a string
  // fills it first, and filling 64 KB for every reply of a few dozen bytes cost more than
  // reading it.
  char piece[kReadChunk];
  GError* error = nullptr;
  gssize count =
      g_socket_receive_with_blocking(m_socket, piece, sizeof piece, blocking, nullptr, &error);
  if (count > 0) {
    m_reader.Append(std::string_view(piece, static_cast<std::size_t>(count)));
    return Received::Bytes;
  }
  const bool wouldBlock =
      error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
  g_clear_error(&error);
  if (wouldBlock) {
    return Received::Nothing;
  }
  Close();
  return Received::Closed;
}

bool CPageConnection::ReceiveBeforeSleeping() {
  if (!m_spin.ShouldLook()) {
    return false;
  }
  const gint64 until = g_get_monotonic_time() + CSpinBeforeSleep::kLookMicroseconds;
  do {
    if (ReceiveSome(false) != Received::Nothing) {
      m_spin.LookFound();
      return true;
    }
  } while (g_get_monotonic_time() < until);
  m_spin.LookMissed();
  return false;
}

bool CPageConnection::HandleNextFrame() {
  // Script requests run in arrival order, each once the innermost call is not answered (rule 3).
  if (!HeldScriptMayRun() && !TakeNextFrame()) {
    return false;
  }
  if (HeldScriptMayRun()) {
    CScriptFrame script = std::move(m_heldScripts.front());
    m_heldScripts.pop_front();
    RunScript(script);
  }
  return true;
}

bool CPageConnection::TakeNextFrame() {
  auto payload = m_reader.Next();
  if (!payload) {
    if (m_reader.Failed()) {
      Close();
    }
    return false;
  }
  auto frame = DecodeFramePayload(*payload);
  if (!frame) {
    Close();
    return false;
  }
  if (auto* reply = std::get_if<CReplyFrame>(&*frame)) {
    // Each pending call is answered once; any other reply means the stream is out of step.
    if (!IsPending(reply->m_callId) || m_replies.contains(reply->m_callId)) {
      Close();
      return false;
    }
    m_replies[reply->m_callId] = std::move(*reply);
    CheckRepliesArePending();
  } else if (auto* script = std::get_if<CScriptFrame>(&*frame)) {
    m_heldScripts.push_back(std::move(*script));
  } else {
    Close();
    return false;
  }
  return true;
}

bool CPageConnection::IsPending(std::uint32_t callId) const {
  return std::find(m_pendingCalls.begin(), m_pendingCalls.end(), callId) != m_pendingCalls.end();
}

bool CPageConnection::InnermostCallAnswered() const {
  return !m_pendingCalls.empty() && m_replies.contains(m_pendingCalls.back());
}

bool CPageConnection::HeldScriptMayRun() const {
  return !m_heldScripts.empty() && !InnermostCallAnswered();
}

void CPageConnection::CheckRepliesArePending() const {
  for (const auto& [callId, reply] : m_replies) {
    CheckRule(IsPending(callId), "replies are kept only for pending calls");
  }
}

void CPageConnection::CheckWorkIsPickedUp() const {
  CheckRule(m_socket == nullptr || m_idle != 0 || (m_reader.Pending() == 0 && !HeldScriptMayRun()),
            "frames read and scripts that may run are handled when a call returns");
}

void CPageConnection::RunScript(const CScriptFrame& script) {
  bool found = m_runScript(script);
  Send(CScriptDoneFrame{script.m_scriptId, found});
}

std::optional<CReplyFrame> CPageConnection::Call(const std::string& method,
                                                 std::vector<ScriptValue> arguments,
                                                 CallWait wait) {
  const std::uint32_t id = m_nextCallId++;
  if (!Send(CCallFrame{id, method, std::move(arguments)})) {
    return std::nullopt;
  }
  CheckRule(!IsPending(id), "a call's id is not pending already");
  m_pendingCalls.push_back(id);
  // Most calls are answered within microseconds: for those the socket alone is watched, which
  // costs a read; running the main loop costs several times that. Only a call that takes longer
  // runs it.
  const gint64 liveFrom = g_get_monotonic_time() + kQuickReplyMicroseconds;
  std::optional<CReplyFrame> reply;
  while (m_socket != nullptr) {
    if (auto found = m_replies.find(id); found != m_replies.end()) {
      reply = std::move(found->second);
      m_replies.erase(found);
      break;
    }
    // Frames already read (by an enclosing handler or with an earlier reply) are handled first
    // (rule 4). Script requests run here, inside the call.
    if (HandleNextFrame() || m_socket == nullptr || ReceiveBeforeSleeping()) {
      continue;
    }
    const gint64 now = g_get_monotonic_time();
    if (wait == CallWait::Blocking) {
      Receive(true);
    } else if (now < liveFrom) {
      // The wait counts whole milliseconds: rounded down, the rest of the last one would spin.
      const gint64 waitMicroseconds = (liveFrom - now + 999) / 1000 * 1000;
      if (g_socket_condition_timed_wait(m_socket, G_IO_IN, waitMicroseconds, nullptr, nullptr)) {
        Receive(false);
      }
    } else {
      // The live wait: the web process's main loop runs until our reply is in. WebKit keeps
      // rendering, so DOM changes made by progress callbacks are painted while the call is
      // pending, and the page's timers, clicks and key presses run inside the pending call, as
      // they did on the original platform; they may call again. The socket watch may recurse:
      // a nested call's loop reads and handles frames that arrive while an outer handler is
      // still running, each frame once, replies parked by id until their own call takes them.
      g_main_context_iteration(nullptr, TRUE);
    }
  }
  CheckRule(!m_pendingCalls.empty() && m_pendingCalls.back() == id,
            "each call pops its own id, the innermost");
  m_pendingCalls.pop_back();
  CheckRepliesArePending();
  // Frames read together with the reply, and scripts held behind it (rules 3 and 4).
  if (m_reader.Pending() > 0 || HeldScriptMayRun()) {
    ScheduleIdleHandling();
  }
  CheckWorkIsPickedUp();
  return reply;
}

void CPageConnection::AnnounceDocument() {
  Send(CDocumentFrame{});
}

void CPageConnection::ScheduleIdleHandling() {
  if (m_idle == 0) {
    m_idle = g_idle_add(&CPageConnection::OnIdle, this);
  }
}

gboolean CPageConnection::OnIdle(gpointer self) {
  auto* page = static_cast<CPageConnection*>(self);
  page->m_idle = 0;
  while (page->m_socket != nullptr && page->HandleNextFrame()) {
  }
  return G_SOURCE_REMOVE;
}

gboolean CPageConnection::OnReadable(GSocket*, GIOCondition, gpointer self) {
  auto* page = static_cast<CPageConnection*>(self);
  if (!page->Receive(false)) {
    // Kestrane is gone; calls from now on fail in script. The watch goes with the connection.
    return G_SOURCE_CONTINUE;
  }
  while (page->m_socket != nullptr && page->HandleNextFrame()) {
  }
  return G_SOURCE_CONTINUE;
}
