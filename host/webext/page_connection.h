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
#include "host/webext/spin_before_sleep.h"

// One page's connection to the kestrane process, in the web process. A call holds the page's
// script until its reply comes. It waits on the socket alone for the first millisecond (most
// calls are answered by then), and then runs the web process's main loop (the page repaints; its
// timers and input handlers run inside the call and may call again, each nested call waiting
// for its own reply). Calls from a document's unload handlers only ever wait on the socket.
// Script requests that kestrane sends meanwhile run at once, inside the pending call, and may
// call again. Script requests that arrive while no call is pending run from the main loop.
// It needs GLib's main loop and GIO's sockets, not WebKit: the page is reached through the
// script runner it is given.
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
  // The same over a connection already made (to kestrane, or to a test playing it), which the
  // page connection takes over: it is closed with it, or at once when the welcome fails.
  static std::unique_ptr<CPageConnection> Open(GSocketConnection* connection,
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
  // Handles the next complete frame, if there is one, or runs a held script that may run now;
  // false when there was nothing to do.
  bool HandleNextFrame();
  // Parks the next complete frame's reply by id or queues its script request; false when no
  // frame was complete or the connection ended.
  bool TakeNextFrame();
  void RunScript(const CScriptFrame& script);
  bool IsPending(std::uint32_t callId) const;
  bool InnermostCallAnswered() const;
  bool HeldScriptMayRun() const;
  void Close();
  void ScheduleIdleHandling();
  // Stop the process when one of the rules below is broken.
  void CheckRepliesArePending() const;
  void CheckWorkIsPickedUp() const;
  static gboolean OnReadable(GSocket*, GIOCondition, gpointer self);
  static gboolean OnIdle(gpointer self);

  // The rules that keep replies with their calls and script requests in order:
  // 1. m_pendingCalls is a stack: a call pushes its id (never one already pending) when it has
  //    sent itself, calls made while it waits push and pop above it, and it pops its own id when
  //    it returns. Nothing else pushes or pops.
  // 2. m_replies holds replies only for pending ids, one each, until their call takes them: a
  //    reply for any other id, or a second one, ends the connection.
  // 3. Script requests queue in m_heldScripts and run first in, first out, each as soon as the
  //    innermost call is not answered: at once, unless it came after that call's reply; then,
  //    as with a blocking read, once that call has returned (or inside a call made meanwhile,
  //    the innermost then). A reply to an outer call holds nothing back: the call nested in it
  //    (made by a timer or a click while the outer one was pending) may be the one the script
  //    serves.
  // 4. Frames in m_reader and held scripts that may run always have someone to pick them up:
  //    the frame handling loop that is running (a call's wait, the socket's watch, the idle
  //    handler), or the idle handler (m_idle) once a call returns or a send that read bytes
  //    ends, for the caller may be no such loop. The socket's watch wakes only for new bytes,
  //    never for bytes already read.
  // After Close nothing is kept: no call can be answered then, and no script runs.
  // Rules 1, 2 and 4 are checked in every build where they can break (CheckRule in the .cpp):
  // when a call pushes and pops its id, when a reply is parked, when a call returns and when a
  // send ends. Rule 3 is kept by construction: every script request goes through the queue, and
  // HeldScriptMayRun is the one test of whether the first may run.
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
  CSpinBeforeSleep m_spin;
};
