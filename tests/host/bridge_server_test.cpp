// The kestrane end of the page transport, driven by a client in the test: who gets in, what a
// call returns, and what happens to connections that misbehave.
#include "host/transport/bridge_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/bridge/bridge_table.h"
#include "platform/message_loop.h"
#include "platform/posix/socket_watch.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CFakePage final : public IBridgePage {
 public:
  bool AwaitLocalDocument() override { return m_local; }
  IBridgeWindow& BridgeWindow() override { return m_window; }

  bool m_local = true;
  CNoWindow m_window;
};

// A client of the transport, as the extension is one.
class CClient {
 public:
  explicit CClient(const std::string& socketPath)
      : m_socket(*platform::ConnectToUnixSocket(socketPath)) {}

  void SendBytes(const std::string& bytes) {
    ASSERT_TRUE(platform::SendAll(m_socket, bytes, 1000));
  }
  void Send(const TransportFrame& frame) { SendBytes(EncodeFrame(frame)); }

  // The next frame, dispatching the server's main loop meanwhile; nullopt when the server closed
  // the connection (or nothing came within the time-out).
  std::optional<TransportFrame> Receive() {
    std::optional<TransportFrame> frame;
    // Wakes the loop when the server's bytes arrive; they are read in the condition.
    auto wake = platform::WatchForInput(m_socket, [] {});
    platform::RunMessagesUntil(
        [&] {
          auto status = platform::ReceiveAvailable(m_socket, m_reader.Buffer(), 65536);
          if (auto payload = m_reader.Next()) {
            frame = DecodeFramePayload(*payload);
            return true;
          }
          m_closed = status == platform::ReceiveStatus::Closed;
          return m_closed;
        },
        5s);
    return frame;
  }
  // The next frame, waiting on the socket alone: for a client on a thread of its own while the
  // test's thread runs the server's loop. nullopt when nothing came within the time-out.
  std::optional<TransportFrame> ReceiveWithoutLoop() {
    while (true) {
      if (auto payload = m_reader.Next()) {
        return DecodeFramePayload(*payload);
      }
      if (!platform::WaitForInput(m_socket, 5s) ||
          platform::ReceiveAvailable(m_socket, m_reader.Buffer(), 65536) ==
              platform::ReceiveStatus::Closed) {
        return std::nullopt;
      }
    }
  }
  // True when the server closes the connection within the time-out.
  bool ClosedByServer() {
    while (!m_closed) {
      if (!Receive() && !m_closed) {
        return false;
      }
    }
    return true;
  }

 private:
  platform::CSocket m_socket;
  CFrameReader m_reader{std::size_t{1} << 30};
  bool m_closed = false;
};

class BridgeServer : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
    m_server = CBridgeServer::Start(m_host, 300ms);
    ASSERT_TRUE(m_server);
    m_server->RegisterPage(kPageId, &m_page);
  }

  // A client that has shown the token and received the method names.
  std::unique_ptr<CClient> Authenticated() {
    auto client = std::make_unique<CClient>(m_server->SocketPath());
    client->Send(CHelloFrame{m_server->Token(), kPageId});
    auto welcome = client->Receive();
    EXPECT_TRUE(welcome && std::holds_alternative<CWelcomeFrame>(*welcome));
    return client;
  }
  CReplyFrame Call(CClient& client, std::uint32_t id, const std::string& method,
                   std::vector<ScriptValue> arguments) {
    client.Send(CCallFrame{id, method, std::move(arguments)});
    auto reply = client.Receive();
    EXPECT_TRUE(reply && std::holds_alternative<CReplyFrame>(*reply));
    return reply ? std::get<CReplyFrame>(*reply) : CReplyFrame{};
  }

  static constexpr std::uint64_t kPageId = 42;
  CTempFolder m_runtime;
  CTempFolder m_program;
  CHostContext m_host{nullptr, m_program.Path().string()};
  CFakePage m_page;
  std::unique_ptr<CBridgeServer> m_server;
};

TEST_F(BridgeServer, ListensInAFreshPrivateFolderAndRemovesItWhenItGoes) {
  fs::path folder = fs::path(m_server->SocketPath()).parent_path();
  EXPECT_EQ(folder.parent_path(), m_runtime.Path());
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(m_server->Token().size(), 64u);
  auto second = CBridgeServer::Start(m_host);
  ASSERT_TRUE(second);
  EXPECT_NE(second->SocketPath(), m_server->SocketPath());
  EXPECT_NE(second->Token(), m_server->Token());
  m_server.reset();
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(BridgeServer, AnswersCallsOfAClientThatShowedTheToken) {
  auto client = Authenticated();
  CReplyFrame reply = Call(*client, 1, "FS_SETROOT", {std::string()});
  EXPECT_EQ(reply.m_callId, 1u);
  EXPECT_EQ(reply.m_error, "");
  EXPECT_EQ(std::get<std::string>(reply.m_value), m_program.Slashed());

  reply = Call(*client, 2, "fs_list", {std::string()});
  EXPECT_EQ(reply.m_error, "DISP_E_PARAMNOTOPTIONAL");
  reply = Call(*client, 3, "fs_archive_read", {std::string(), std::string()});
  EXPECT_EQ(reply.m_error, "DISP_E_UNKNOWNNAME");
  reply = Call(*client, 4, "fs_log", {std::string("x")});
  EXPECT_EQ(reply.m_error, "");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(reply.m_value));
}

// A live page calls again while its first call is pending. The second call runs inside the
// first (a copy runs the main loop after every chunk) even when both arrived in one read, and
// each reply is sent whole, once, to its own call.
TEST_F(BridgeServer, ACallThatArrivesWhileAnotherRunsIsAnsweredInsideIt) {
  const fs::path source = m_program.Path() / "source.bin";
  { std::ofstream file(source, std::ios::binary); }
  fs::resize_file(source, std::uintmax_t{40} << 20);
  auto client = Authenticated();
  client->SendBytes(
      EncodeFrame(CCallFrame{1, "fs_copy", {source.string(), m_program.Slashed() + "copy.bin"}}) +
      EncodeFrame(CCallFrame{2, "fs_write", {m_program.Slashed() + "note", std::string("abc")}}));
  // The page is another process: here a thread, while this one runs kestrane's loop.
  std::vector<CReplyFrame> replies;
  std::atomic<bool> done = false;
  std::thread page([&] {
    while (replies.size() < 2) {
      auto frame = client->ReceiveWithoutLoop();
      if (!frame || !std::holds_alternative<CReplyFrame>(*frame)) {
        break;
      }
      replies.push_back(std::get<CReplyFrame>(*frame));
    }
    done = true;
    platform::PostToMainLoop([] {});  // wakes the loop to see it
  });
  platform::RunMessagesUntil([&] { return done.load(); }, 20s);
  page.join();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].m_callId, 2u);
  EXPECT_EQ(std::get<double>(replies[0].m_value), 3);
  EXPECT_EQ(replies[1].m_callId, 1u);
  EXPECT_EQ(std::get<double>(replies[1].m_value), 1);
  EXPECT_EQ(fs::file_size(m_program.Path() / "copy.bin"), fs::file_size(source));
  EXPECT_EQ(Call(*client, 3, "fs_file_exist", {source.string()}).m_callId, 3u) << "nothing more";
}

TEST_F(BridgeServer, AnswersCallsWhateverPiecesTheirBytesArriveIn) {
  auto client = Authenticated();
  // A frame longer than one read of the socket, each way (it still fits the socket's buffer,
  // since the test's client and the server share one thread).
  const std::string longPath = m_program.Slashed() + std::string(100000, 'x');
  CReplyFrame reply = Call(*client, 1, "fs_setRoot", {longPath});
  EXPECT_EQ(reply.m_error, "");
  EXPECT_EQ(std::get<std::string>(reply.m_value), longPath);
  // Two calls in one write, then a third cut in two, the server's loop run in between.
  const std::string third = EncodeFrame(CCallFrame{4, "fs_setRoot", {std::string("c/")}});
  client->SendBytes(EncodeFrame(CCallFrame{2, "fs_setRoot", {std::string("a/")}}) +
                    EncodeFrame(CCallFrame{3, "fs_setRoot", {std::string("b/")}}) +
                    third.substr(0, 9));
  for (auto [id, root] : {std::pair(2u, "a/"), std::pair(3u, "b/")}) {
    auto answer = client->Receive();
    ASSERT_TRUE(answer && std::holds_alternative<CReplyFrame>(*answer));
    EXPECT_EQ(std::get<CReplyFrame>(*answer).m_callId, id);
    EXPECT_EQ(std::get<std::string>(std::get<CReplyFrame>(*answer).m_value), root);
  }
  platform::PumpMessages();
  EXPECT_EQ(m_host.m_rootDir, "b/") << "the third call ran before its bytes were all there";
  client->SendBytes(third.substr(9));
  auto answer = client->Receive();
  ASSERT_TRUE(answer && std::holds_alternative<CReplyFrame>(*answer));
  EXPECT_EQ(std::get<CReplyFrame>(*answer).m_callId, 4u);
  EXPECT_EQ(m_host.m_rootDir, "c/");
}

TEST_F(BridgeServer, RefusesCallsOnceTheViewNoLongerShowsALocalDocument) {
  auto client = Authenticated();
  m_page.m_local = false;
  EXPECT_EQ(Call(*client, 1, "fs_create", {std::string("made")}).m_error, "E_ACCESSDENIED");
  EXPECT_FALSE(fs::exists(m_program.Path() / "made"));
  m_page.m_local = true;
  m_server->UnregisterPage(kPageId);
  EXPECT_EQ(Call(*client, 2, "fs_create", {std::string("made")}).m_error, "E_ACCESSDENIED");
  EXPECT_FALSE(fs::exists(m_program.Path() / "made"));
}

TEST_F(BridgeServer, DropsConnectionsThatDoNotPresentTheTokenFirst) {
  std::string wrongToken = m_server->Token();
  wrongToken[0] = wrongToken[0] == 'a' ? 'b' : 'a';
  struct Case {
    const char* m_what;
    std::string m_bytes;
  };
  const Case kCases[] = {
      {"wrong token", EncodeFrame(CHelloFrame{wrongToken, kPageId})},
      {"empty token", EncodeFrame(CHelloFrame{"", kPageId})},
      {"a call first", EncodeFrame(CCallFrame{1, "fs_create", {std::string("made")}})},
      {"garbage", std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n")},
      {"oversized frame", std::string("\xff\xff\xff\x0f", 4) + std::string(2000, 'x')},
      {"undecodable frame", std::string("\x03\0\0\0\x01\x02\x03", 7)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    CClient client(m_server->SocketPath());
    client.SendBytes(c.m_bytes);
    EXPECT_TRUE(client.ClosedByServer());
  }
  EXPECT_FALSE(fs::exists(m_program.Path() / "made"));
  // A silent connection goes when its time to show the token is up.
  CClient silent(m_server->SocketPath());
  EXPECT_TRUE(silent.ClosedByServer());
  // The server still serves.
  auto client = Authenticated();
  EXPECT_EQ(Call(*client, 9, "fs_file_exist", {m_program.Slashed()}).m_error, "");
}

// Another process of the user holding every waiting place cannot lock a new page out: the
// connection waiting longest gives its place up.
TEST_F(BridgeServer, ANewConnectionTakesThePlaceOfTheOneWaitingLongest) {
  // Connections that wait far longer than the test, so that only an eviction closes one.
  m_server = CBridgeServer::Start(m_host, 60s);
  ASSERT_TRUE(m_server);
  m_server->RegisterPage(kPageId, &m_page);
  std::vector<std::unique_ptr<CClient>> idle;
  for (std::size_t i = 0; i < CBridgeServer::kMaxWaitingConnections + 4; ++i) {
    idle.push_back(std::make_unique<CClient>(m_server->SocketPath()));
    platform::PumpMessages();  // accepted in this order
  }
  auto page = Authenticated();
  EXPECT_EQ(Call(*page, 1, "fs_file_exist", {m_program.Slashed()}).m_error, "");
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(idle[i]->ClosedByServer()) << i;
  }
}

TEST_F(BridgeServer, DropsAnAuthenticatedConnectionThatSendsGarbageAndKeepsServingOthers) {
  auto first = Authenticated();
  auto second = Authenticated();
  first->SendBytes(std::string("\x01\0\0\0\x63", 5));
  EXPECT_TRUE(first->ClosedByServer());
  EXPECT_EQ(Call(*second, 1, "fs_file_exist", {m_program.Slashed()}).m_error, "");
}

// A call the server cannot take as sent fails alone: the page's bridge serves on.
TEST_F(BridgeServer, ACallItCannotTakeFailsAloneAndTheConnectionServesOn) {
  auto client = Authenticated();
  EXPECT_EQ(Call(*client, 1, "fs_setRoot", std::vector<ScriptValue>(1025, std::string())).m_error,
            "DISP_E_BADPARAMCOUNT");
  EXPECT_EQ(Call(*client, 2, "fs_del", std::vector<ScriptValue>(50000, std::monostate{})).m_error,
            "DISP_E_BADPARAMCOUNT");
  // A call frame cut short (its length says one byte less than the call needs).
  std::string payload = EncodeFrame(CCallFrame{3, "fs_create", {std::string("made")}}).substr(4);
  payload.pop_back();
  std::string frame(4, '\0');
  for (int i = 0; i < 4; ++i) {
    frame[i] = static_cast<char>(payload.size() >> (8 * i));
  }
  client->SendBytes(frame + payload);
  auto reply = client->Receive();
  ASSERT_TRUE(reply && std::holds_alternative<CReplyFrame>(*reply));
  EXPECT_EQ(std::get<CReplyFrame>(*reply).m_callId, 3u);
  EXPECT_EQ(std::get<CReplyFrame>(*reply).m_error, "E_UNEXPECTED");
  EXPECT_FALSE(fs::exists(m_program.Path() / "made"));
  EXPECT_EQ(Call(*client, 4, "fs_file_exist", {m_program.Slashed()}).m_error, "");
}

TEST_F(BridgeServer, RunsScriptOnTheConnectionOfThePagesCurrentDocument) {
  EXPECT_FALSE(m_server->RunScript(kPageId, ScriptMode::CallIfDefined, "f", "1,2"))
      << "no document yet";
  auto client = Authenticated();
  client->Send(CDocumentFrame{});
  Call(*client, 1, "fs_file_exist", {std::string()});  // the document frame has been taken
  // The "page" answers the script request with a nested call first, as a progress handler may.
  bool answered = false;
  platform::PostToMainLoop([&] {
    auto request = client->Receive();
    ASSERT_TRUE(request && std::holds_alternative<CScriptFrame>(*request));
    const auto& script = std::get<CScriptFrame>(*request);
    EXPECT_EQ(script.m_function, "progress_onprogress");
    EXPECT_EQ(script.m_argumentText, "1000,250");
    EXPECT_EQ(script.m_mode, ScriptMode::CallIfDefined);
    EXPECT_EQ(Call(*client, 5, "fs_setRoot", {std::string()}).m_error, "");
    client->Send(CScriptDoneFrame{script.m_scriptId, true});
    answered = true;
  });
  EXPECT_TRUE(
      m_server->RunScript(kPageId, ScriptMode::CallIfDefined, "progress_onprogress", "1000,250"));
  EXPECT_TRUE(answered);
}

}  // namespace
