#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/protocol/wire_format.h"

// One page's connection to the kestrane process, in the web process. A call holds the page's
// script until its reply comes. It waits on the socket alone for the first millisecond (most
// calls are answered by then), and then runs the web process's main loop (the page repaints; its
// timers and input handlers run inside the call and may call again, each nested call waiting
// for its own reply). Calls from a document's unload handlers only ever wait on the socket.
// Script requests that kestrane sends meanwhile run at once, inside the pending call, and may
// call again. Script requests that arrive while no call is pending run from the main loop.
class CPageConnection {
 public:
  // How a call waits for its reply: running the main loop (the page stays live) or blocked in
  // the socket's read (nothing of the page runs but the script requests kestrane sends).
  enum class CallWait { Live, Blocking };
  // Runs a script request in the page; true when the global was found.
  using ScriptRunner = std::function<bool(const CScriptFrame&)>;

  // Connects, presents the token and waits for the method names. nullptr when kestrane does not
  // answer as it should.
  static std::unique_ptr<CPageConnection> Open(const std::string& socketPath,
                                               const std::string& token, std::uint64_t pageId,
                                               ScriptRunner runScript);
  ~CPageConnection();
  CPageConnection(const CPageConnection&) = delete;
  CPageConnection& operator=(const CPageConnection&) = delete;

  const std::vector<std::string>& MethodNames() const { return m_methodNames; }
  bool IsOpen() const { return m_socket != nullptr; }

  // Sends the call and waits for its reply; nullopt when the connection is gone.
  std::optional<CReplyFrame> Call(const std::string& method, std::vector<ScriptValue> arguments,
                                  CallWait wait);
  // Tells kestrane that a new local document of the page is served here.
  void AnnounceDocument();

 private:
  CPageConnection(GSocketConnection* connection, ScriptRunner runScript);
  bool Send(const TransportFrame& frame);
  // Reads more bytes into the reader; false when the connection ended.
  bool Receive(bool blocking);
  enum class Received { Bytes, Nothing, Closed };
  Received ReceiveSome(bool blocking);
  // Looks for bytes for a short while without sleeping; true when some came (or the connection
  // ended), false when the caller has to wait for them.
  bool ReceiveBeforeSleeping();
  // Handles the next complete frame, if there is one; false when none was complete.
  bool HandleNextFrame();
  void RunScript(const CScriptFrame& script);
  bool InnermostCallAnswered() const;
  void Close();
  void ScheduleIdleHandling();
  static gboolean OnReadable(GSocket*, GIOCondition, gpointer self);
  static gboolean OnIdle(gpointer self);

  GSocketConnection* m_connection = nullptr;
  GSocket* m_socket = nullptr;  // owned by m_connection
  GSource* m_watch = nullptr;
  guint m_idle = 0;
  CFrameReader m_reader;
  ScriptRunner m_runScript;
  std::vector<std::string> m_methodNames;
  std::map<std::uint32_t, CReplyFrame> m_replies;
  std::deque<CScriptFrame> m_heldScripts;
  std::vector<std::uint32_t> m_pendingCalls;  // innermost last
  std::uint32_t m_nextCallId = 1;
  // Looks for a reply that missed in a row, and the waits still to sleep without looking.
  unsigned m_missedLooks = 0;
  unsigned m_sleepsBeforeLooking = 0;
};
