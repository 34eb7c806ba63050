// The extension's end of the page socket over a real socket pair, with a thread of the test
// playing kestrane: the order in which frames reach the page decides which call a reply goes to
// and when a script request runs, and frames out of step end the connection. Each order is run
// with calls that wait live (running the main loop) and calls that block.
#include "host/webext/page_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

// Found by argument-dependent lookup, in the namespace of the class that declares the enum.
static void PrintTo(CPageConnection::CallWait wait, std::ostream* out) {
  *out << (wait == CPageConnection::CallWait::Live ? "live" : "blocking");
}

namespace {

using CallWait = CPageConnection::CallWait;

constexpr guint kPeerTimeoutSeconds = 5;
constexpr std::uint64_t kPageId = 7;
const char kToken[] = "0123abcd";
// The id no call of the page ever has.
constexpr std::uint32_t kUnknownCallId = 1000;

// A frame kestrane sends: the reply to the call of a method ("?": to no call), or a script
// request for a global. A global named "call m" makes the page call m while it runs.
struct COutFrame {
  enum class Kind { Reply, Script } m_kind;
  std::string m_name;
  std::string m_value;
};
COutFrame Reply(std::string method, std::string value) {
  return {COutFrame::Kind::Reply, std::move(method), std::move(value)};
}
COutFrame Script(std::string global) {
  return {COutFrame::Kind::Script, std::move(global), {}};
}

// One step of kestrane's part.
struct CPeerStep {
  enum class Kind { ExpectCall, ExpectScriptDone, ExpectClosed, Send, SendRest, WhileLive };
  Kind m_kind;
  std::string m_name;
  std::vector<COutFrame> m_frames;
  // Send: when not 0, only this many bytes of the last frame go (counted from its end when
  // negative); SendRest sends the others.
  int m_cutAt = 0;
};
CPeerStep ExpectCall(std::string method) {
  return {CPeerStep::Kind::ExpectCall, std::move(method), {}};
}
CPeerStep ExpectScriptDone(std::string global) {
  return {CPeerStep::Kind::ExpectScriptDone, std::move(global), {}};
}
CPeerStep ExpectClosed() {
  return {CPeerStep::Kind::ExpectClosed, {}, {}};
}
// The frames in one write.
CPeerStep Send(std::vector<COutFrame> frames, int cutAt = 0) {
  return {CPeerStep::Kind::Send, {}, std::move(frames), cutAt};
}
CPeerStep SendRest() {
  return {CPeerStep::Kind::SendRest, {}, {}};
}
// Waits until the page runs its main loop inside the pending call; nothing for blocking calls.
CPeerStep WhileLive() {
  return {CPeerStep::Kind::WhileLive, {}, {}};
}

struct CCase {
  const char* m_name;
  // The calls the page makes, one after the other, with no script of its own on the stack.
  std::vector<std::string> m_calls;
  std::vector<CPeerStep> m_peer;
  // What the page saw, in order: "run g" when a script request for g runs, "m=v" when the call
  // of m returns the value v ("m=none": the call failed).
  std::vector<std::string> m_events;
  bool m_staysOpen;
};

void PrintTo(const CCase& row, std::ostream* out) {
  *out << row.m_name;
}

const CCase kCases[] = {
    {"ScriptDuringACallRunsInsideIt",
     {"a"},
     {ExpectCall("a"), Send({Script("s1")}), ExpectScriptDone("s1"), WhileLive(),
      Send({Script("s2")}), ExpectScriptDone("s2"), Send({Reply("a", "A")})},
     {"run s1", "run s2", "a=A"},
     true},
    {"ScriptsAfterTheReplyRunAfterTheCallReturnsInOrder",
     {"a"},
     {ExpectCall("a"), WhileLive(), Send({Reply("a", "A"), Script("s1"), Script("s2")}),
      ExpectScriptDone("s1"), ExpectScriptDone("s2")},
     {"a=A", "run s1", "run s2"},
     true},
    {"ScriptsAfterTheInnermostReplyRunInsideTheOuterCall",
     {"outer"},
     {ExpectCall("outer"), Send({Script("call inner")}), ExpectCall("inner"), WhileLive(),
      Send({Reply("inner", "I"), Script("s2"), Script("s3")}), ExpectScriptDone("call inner"),
      ExpectScriptDone("s2"), ExpectScriptDone("s3"), Send({Reply("outer", "O")})},
     {"run call inner", "inner=I", "run s2", "run s3", "outer=O"},
     true},
    {"AnOuterReplyDuringANestedCallHoldsNothing",
     {"outer"},
     {ExpectCall("outer"), WhileLive(), Send({Script("call inner")}), ExpectCall("inner"),
      Send({Reply("outer", "O"), Script("s3")}), ExpectScriptDone("s3"), WhileLive(),
      Send({Reply("inner", "I")}), ExpectScriptDone("call inner")},
     {"run call inner", "run s3", "inner=I", "outer=O"},
     true},
    {"ScriptsWithNoCallPendingRunFromTheMainLoop",
     {},
     {Send({Script("s1"), Script("call inner")}), ExpectScriptDone("s1"), ExpectCall("inner"),
      WhileLive(), Send({Reply("inner", "I")}), ExpectScriptDone("call inner")},
     {"run s1", "run call inner", "inner=I"},
     true},
    {"CallsOneAfterAnotherEachGetTheirOwnReply",
     {"a", "b"},
     {ExpectCall("a"), Send({Reply("a", "A")}), ExpectCall("b"), WhileLive(),
      Send({Reply("b", "B")})},
     {"a=A", "b=B"},
     true},
    {"ASecondReplyAfterTheCallReturnedEndsTheConnection",
     {"a", "b"},
     {ExpectCall("a"), Send({Reply("a", "A")}), ExpectCall("b"), WhileLive(),
      Send({Reply("a", "A")}), ExpectClosed()},
     {"a=A", "b=none"},
     false},
    {"ADuplicateReplyWhileTheCallIsPendingEndsTheConnection",
     {"outer"},
     {ExpectCall("outer"), Send({Script("call inner")}), ExpectCall("inner"),
      Send({Reply("outer", "O"), Reply("outer", "O")}), ExpectClosed()},
     {"run call inner", "inner=none", "outer=none"},
     false},
    {"AReplyForAnUnknownIdEndsTheConnection",
     {"a"},
     {ExpectCall("a"), WhileLive(), Send({Reply("?", "X")}), ExpectClosed()},
     {"a=none"},
     false},
    {"AReplyCutInItsLengthIsTakenOnceWhole",
     {"a"},
     {ExpectCall("a"), Send({Script("s1"), Reply("a", "A")}, 2), ExpectScriptDone("s1"),
      WhileLive(), SendRest()},
     {"run s1", "a=A"},
     true},
    {"AReplyCutBeforeItsLastByteIsTakenOnceWhole",
     {"a"},
     {ExpectCall("a"), Send({Script("s1"), Reply("a", "A")}, -1), ExpectScriptDone("s1"),
      SendRest()},
     {"run s1", "a=A"},
     true},
    {"AScriptCutInTwoRunsOnceWhole",
     {"a"},
     {ExpectCall("a"), Send({Script("s1"), Script("s2")}, 7), ExpectScriptDone("s1"), SendRest(),
      ExpectScriptDone("s2"), Send({Reply("a", "A")})},
     {"run s1", "run s2", "a=A"},
     true},
};

// Set on the test's thread when the page's main loop has run.
struct CLoopSignal {
  std::mutex m_mutex;
  std::condition_variable m_ran;
  bool m_hasRun = false;
};

// Kestrane's part, on a thread of its own: reads what the page sends, sends what the case says.
class CKestranePeer {
 public:
  CKestranePeer(GSocket* socket, CallWait wait) : m_socket(socket), m_wait(wait) {}

  // Runs the steps; the first that fails ends the run and the connection (so that a page
  // blocked in a read gets up), and leaves its reason in Failure().
  void Run(const std::vector<CPeerStep>& steps) {
    m_failure = Hello();
    for (std::size_t i = 0; i < steps.size() && m_failure.empty(); ++i) {
      m_failure = Perform(steps[i]);
      if (!m_failure.empty()) {
        m_failure = "step " + std::to_string(i + 1) + ": " + m_failure;
      }
    }
    if (!m_failure.empty()) {
      g_socket_shutdown(m_socket, TRUE, TRUE, nullptr);
    }
  }
  const std::string& Failure() const { return m_failure; }

 private:
  std::string Hello() {
    auto frame = Receive();
    auto* hello = frame ? std::get_if<CHelloFrame>(&*frame) : nullptr;
    if (hello == nullptr || hello->m_token != kToken || hello->m_pageId != kPageId) {
      return "the page did not say hello with its token and id";
    }
    return {};
  }

  std::string Perform(const CPeerStep& step) {
    switch (step.m_kind) {
      case CPeerStep::Kind::ExpectCall: {
        auto frame = Receive();
        auto* call = frame ? std::get_if<CCallFrame>(&*frame) : nullptr;
        if (call == nullptr || call->m_method != step.m_name) {
          return "expected the call of " + step.m_name + ", got " + Describe(frame);
        }
        m_callIds[step.m_name] = call->m_callId;
        return {};
      }
      case CPeerStep::Kind::ExpectScriptDone: {
        auto frame = Receive();
        auto* done = frame ? std::get_if<CScriptDoneFrame>(&*frame) : nullptr;
        if (done == nullptr || done->m_scriptId != m_scriptIds[step.m_name] || !done->m_found) {
          return "expected script " + step.m_name + " done, got " + Describe(frame);
        }
        return {};
      }
      case CPeerStep::Kind::ExpectClosed: {
        auto frame = Receive();
        return m_closed ? std::string()
                        : "expected the end of the connection, got " + Describe(frame);
      }
      case CPeerStep::Kind::Send:
        return SendBytes(Encode(step));
      case CPeerStep::Kind::SendRest:
        return SendBytes(std::exchange(m_heldBack, {}));
      case CPeerStep::Kind::WhileLive:
        return m_wait == CallWait::Live ? WaitForPageLoop() : std::string();
    }
    return "unknown step";
  }

  std::string Encode(const CPeerStep& step) {
    std::string bytes;
    std::size_t lastStart = 0;
    for (const auto& frame : step.m_frames) {
      lastStart = bytes.size();
      if (frame.m_kind == COutFrame::Kind::Reply) {
        const std::uint32_t id = frame.m_name == "?" ? kUnknownCallId : m_callIds[frame.m_name];
        bytes += EncodeFrame(CReplyFrame{id, "", frame.m_value});
      } else {
        const std::uint32_t id = m_nextScriptId++;
        m_scriptIds[frame.m_name] = id;
        bytes += EncodeFrame(CScriptFrame{id, ScriptMode::CallIfDefined, frame.m_name, ""});
      }
    }
    if (step.m_cutAt != 0) {
      const std::size_t lastSize = bytes.size() - lastStart;
      const std::size_t sent = step.m_cutAt > 0
                                   ? static_cast<std::size_t>(step.m_cutAt)
                                   : lastSize - static_cast<std::size_t>(-step.m_cutAt);
      m_heldBack = bytes.substr(lastStart + sent);
      bytes.resize(lastStart + sent);
    }
    return bytes;
  }

  std::string SendBytes(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      gssize count =
          g_socket_send(m_socket, bytes.data() + sent, bytes.size() - sent, nullptr, nullptr);
      if (count <= 0) {
        return "the page's end of the connection went away";
      }
      sent += static_cast<std::size_t>(count);
    }
    return {};
  }

  // The next frame; nullopt when the page ended the connection (m_closed) or sent nothing in
  // time.
  std::optional<TransportFrame> Receive() {
    while (true) {
      if (auto payload = m_reader.Next()) {
        return DecodeFramePayload(*payload);
      }
      char piece[4096];
      gssize count = g_socket_receive(m_socket, piece, sizeof piece, nullptr, nullptr);
      if (count <= 0) {
        m_closed = count == 0;
        return std::nullopt;
      }
      m_reader.Append(std::string_view(piece, static_cast<std::size_t>(count)));
    }
  }

  std::string Describe(const std::optional<TransportFrame>& frame) const {
    if (!frame) {
      return m_closed ? "the end of the connection" : "nothing in time";
    }
    if (auto* call = std::get_if<CCallFrame>(&*frame)) {
      return "the call of " + call->m_method;
    }
    if (auto* done = std::get_if<CScriptDoneFrame>(&*frame)) {
      for (const auto& [name, id] : m_scriptIds) {
        if (id == done->m_scriptId) {
          return "script " + name + (done->m_found ? " done" : " not found");
        }
      }
    }
    return "frame type " + std::to_string(frame->index());
  }

  // Queues a source on the page's main loop and waits until it has run: the page runs its loop
  // only in a live call that waits longer than a moment.
  std::string WaitForPageLoop() {
    auto signal = std::make_shared<CLoopSignal>();
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
          auto& ran = **static_cast<std::shared_ptr<CLoopSignal>*>(data);
          std::lock_guard lock(ran.m_mutex);
          ran.m_hasRun = true;
          ran.m_ran.notify_all();
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<CLoopSignal>(signal),
        [](gpointer data) { delete static_cast<std::shared_ptr<CLoopSignal>*>(data); });
    std::unique_lock lock(signal->m_mutex);
    if (!signal->m_ran.wait_for(lock, std::chrono::seconds(kPeerTimeoutSeconds),
                                [&] { return signal->m_hasRun; })) {
      return "the page's main loop did not run while the call was pending";
    }
    return {};
  }

  GSocket* m_socket;
  CallWait m_wait;
  CFrameReader m_reader{std::size_t{1} << 20};
  bool m_closed = false;
  std::map<std::string, std::uint32_t> m_callIds;
  std::map<std::string, std::uint32_t> m_scriptIds;
  std::uint32_t m_nextScriptId = 1;
  std::string m_heldBack;
  std::string m_failure;
};

class PageConnection : public testing::TestWithParam<std::tuple<CCase, CallWait>> {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    GSocket* pageEnd = g_socket_new_from_fd(ends[0], nullptr);
    m_peerSocket = g_socket_new_from_fd(ends[1], nullptr);
    ASSERT_TRUE(pageEnd != nullptr && m_peerSocket != nullptr);
    g_socket_set_timeout(m_peerSocket, kPeerTimeoutSeconds);
    GSocketConnection* connection = g_socket_connection_factory_create_connection(pageEnd);
    g_object_unref(pageEnd);
    // Kestrane answers the hello at once: the welcome waits in the socket for the page to read.
    const std::string welcome = EncodeFrame(CWelcomeFrame{{"a", "b", "outer", "inner"}});
    ASSERT_EQ(g_socket_send(m_peerSocket, welcome.data(), welcome.size(), nullptr, nullptr),
              static_cast<gssize>(welcome.size()));
    m_page = CPageConnection::Open(connection, kToken, kPageId,
                                   [this](const CScriptFrame& script) { return Run(script); });
    ASSERT_TRUE(m_page);
    EXPECT_EQ(m_page->MethodNames().size(), 4u);
  }

  void TearDown() override {
    if (m_peerThread.joinable()) {
      m_peerThread.join();
    }
    m_page.reset();
    if (m_peerSocket != nullptr) {
      g_object_unref(m_peerSocket);
    }
  }

  bool Run(const CScriptFrame& script) {
    m_events.push_back("run " + script.m_function);
    if (script.m_function.starts_with("call ")) {
      Call(script.m_function.substr(5));
    }
    return true;
  }

  void Call(const std::string& method) {
    auto reply = m_page->Call(method, {}, std::get<CallWait>(GetParam()));
    const auto* value = reply ? std::get_if<std::string>(&reply->m_value) : nullptr;
    m_events.push_back(method + "=" + (value != nullptr ? *value : "none"));
  }

  GSocket* m_peerSocket = nullptr;
  std::unique_ptr<CPageConnection> m_page;
  std::thread m_peerThread;
  std::vector<std::string> m_events;
};

TEST_P(PageConnection, FramesInThisOrderReachTheirCallsAndScripts) {
  const auto& [row, wait] = GetParam();
  CKestranePeer peer(m_peerSocket, wait);
  std::atomic<bool> peerDone = false;
  m_peerThread = std::thread([&] {
    peer.Run(row.m_peer);
    peerDone = true;
    g_main_context_wakeup(nullptr);
  });
  for (const auto& method : row.m_calls) {
    Call(method);
  }
  // What is left (scripts after the last reply, frames out of step) runs from the main loop.
  while (!peerDone) {
    g_main_context_iteration(nullptr, TRUE);
  }
  m_peerThread.join();
  EXPECT_EQ(peer.Failure(), "");
  EXPECT_EQ(m_events, row.m_events);
  EXPECT_EQ(m_page->IsOpen(), row.m_staysOpen);
}

INSTANTIATE_TEST_SUITE_P(Orders, PageConnection,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(CallWait::Live, CallWait::Blocking)),
                         [](const auto& info) {
                           return std::string(std::get<CCase>(info.param).m_name) +
                                  (std::get<CallWait>(info.param) == CallWait::Live ? "_Live"
                                                                                    : "_Blocking");
                         });

}  // namespace
