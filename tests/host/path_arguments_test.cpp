// Every method that takes a path, through the headless host's protocol: a zero character inside
// a path fails the call instead of letting it act on the shorter name, while text arguments
// keep their cut at the first zero character; a lone surrogate arrives as "?" in either.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "host/headless/json_protocol.h"
#include "tests/support/system_names.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

namespace {

namespace fs = std::filesystem;

class PathArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder.Write("w.txt", "old");
    m_folder.Write("data", "keep");
    fs::create_directory(m_folder.Path() / "sub");
    m_folder.Write("sub/inner.txt", "x");
    // An empty archive: its end record alone.
    m_folder.Write("a.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    ASSERT_EQ(Answer(R"(["fs_arhive_write", ")" + Root() + R"(a.zip", "e.txt", "entry"])"),
              R"({"result":1})");
  }

  std::string Answer(const std::string& line) {
    return AnswerBridgeRequest(line, m_host, m_window);
  }
  // With "/" on every system, which Windows takes too: the path stands in JSON text unescaped.
  std::string Root() const { return m_folder.Path().generic_string() + "/"; }

  CTempFolder m_folder;
  CHostContext m_host{nullptr, m_folder.Slashed()};
  CNoWindow m_window;
};

TEST_F(PathArguments, AZeroCharacterInsideAPathFailsTheCall) {
  CTestHttpServer server;
  server.AddFile("page.txt", "served");
  const std::string root = Root();
  const std::string url = server.Url("/files/page.txt");
  // Each request's path would name an existing file, folder, entry or page if it were cut at
  // the zero character; `cut` is what the call answers when the zero character is left out.
  const struct {
    std::string request;
    std::string failed;
    std::string cut;
  } kCases[] = {
      {R"(["fs_list", ")" + root + R"(sub\u0000x", 0])", R"({"result":""})",
       R"({"result":"inner.txt\n"})"},
      {R"(["fs_create", "made\u0000x"])", R"({"result":0})", R"({"result":1})"},
      {R"(["fs_read_1251", "w.txt\u0000.jpg", ""])", R"({"result":""})", R"({"result":"old"})"},
      {R"(["fs_read", "inner.txt", ")" + root + R"(sub/\u0000x"])", R"({"result":""})",
       R"({"result":"x"})"},
      {R"(["fs_write", ")" + root + R"(w.txt\u0000.jpg", "z"])", R"({"result":0})",
       R"({"result":1})"},
      {R"(["fs_copy", ")" + root + R"(data\u0000.bak", ")" + root + R"(copy1"])", R"({"result":0})",
       R"({"result":1})"},
      {R"(["fs_copy", ")" + root + R"(data", ")" + root + R"(copy2\u0000.bak"])", R"({"result":0})",
       R"({"result":1})"},
      {R"(["fs_move", ")" + root + R"(copy1\u0000.bak", ")" + root + R"(moved"])",
       R"({"result":0})", R"({"result":1})"},
      {R"(["fs_arhive_read", ")" + root + R"(a.zip\u0000x", "e.txt"])", R"({"result":""})",
       R"({"result":"entry"})"},
      {R"(["fs_arhive_read", ")" + root + R"(a.zip", "e.txt\u0000x"])", R"({"result":""})",
       R"({"result":"entry"})"},
      {R"(["fs_arhive_write", ")" + root + R"(a.zip", "e.txt\u0000x", "new"])", R"({"result":0})",
       R"({"result":1})"},
      {R"(["fs_exec", "/bin/true\u0000 x"])", R"({"result":0})", R"({"result":1})"},
      {R"(["fs_file_exist", ")" + root + R"(w.txt\u0000x"])", R"({"result":0})", R"({"result":1})"},
      {R"(["fs_md5_file", ")" + root + R"(data\u0000x"])", R"({"result":""})",
       R"({"result":"18ccf61d533b600bbf5a963359223fe4"})"},
      {R"(["net_check_url", ")" + url + R"(\u0000x"])", R"({"result":""})", R"({"result":"OK"})"},
      {R"(["net_send_post", ")" + url + R"(\u0000x", "a=1"])", R"({"result":""})",
       R"({"result":"served"})"},
      {R"(["fs_del", ")" + root + R"(data\u0000.bak"])", R"({"result":0})", R"({"result":1})"},
      {R"(["fs_setRoot", ")" + root + R"(sub/\u0000x"])", R"({"result":""})",
       R"({"result":")" + root + R"(sub/"})"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Answer(c.request), c.failed) << c.request;
  }
  EXPECT_EQ(m_folder.Read("w.txt"), "old");
  EXPECT_EQ(m_folder.Read("data"), "keep");
  for (const char* name : {"made", "copy1", "copy2", "moved"}) {
    EXPECT_FALSE(fs::exists(m_folder.Path() / name)) << name;
  }
  EXPECT_EQ(Answer(R"(["fs_arhive_read", ")" + root + R"(a.zip", "e.txt"])"),
            R"({"result":"entry"})");
  EXPECT_EQ(Answer(R"(["fs_setRoot", ""])"),
            nlohmann::json({{"result", m_folder.Slashed()}}).dump())
      << "the failed fs_setRoot left the root as it was";

  // The same requests without the zero character and what follows it do act: the table names
  // a call that would have done something.
  for (const auto& c : kCases) {
    std::string cut = c.request;
    for (std::size_t at; (at = cut.find("\\u0000")) != std::string::npos;) {
      const std::size_t end = cut.find('"', at);
      cut.erase(at, end - at);
    }
    EXPECT_EQ(Answer(cut), c.cut) << cut;
  }
}

TEST_F(PathArguments, TextArgumentsAreCutAtAZeroCharacter) {
  EXPECT_EQ(Answer(R"(["fs_write", ")" + Root() + R"(t.txt", "ab\u0000cd"])"), R"({"result":2})");
  EXPECT_EQ(m_folder.Read("t.txt"), "ab");
  EXPECT_EQ(Answer(R"(["fs_arhive_write", ")" + Root() + R"(a.zip", "t.txt", "ab\u0000c"])"),
            R"({"result":1})");
  EXPECT_EQ(Answer(R"(["fs_arhive_read", ")" + Root() + R"(a.zip", "t.txt"])"),
            R"({"result":"ab"})");
}

TEST_F(PathArguments, ALoneSurrogateArrivesAsAQuestionMark) {
  EXPECT_EQ(Answer(R"(["fs_write", ")" + Root() + R"(s.txt", "ab\uD800cdef"])"), R"({"result":7})");
  EXPECT_EQ(m_folder.Read("s.txt"), "ab?cdef");
  EXPECT_EQ(Answer(R"(["fs_write", ")" + Root() + R"(s.txt", "\uDC00x\uD83D\uDE00\uDBFF"])"),
            R"({"result":4})")
      << "a lone low half, a pair (one character 1251 lacks) and a high half at the end";
  EXPECT_EQ(m_folder.Read("s.txt"), "?x??");
  EXPECT_EQ(Answer(R"(["fs_del", ")" + Root() + R"(data\uDC00.bak"])"), R"({"result":0})");
  EXPECT_EQ(m_folder.Read("data"), "keep");
  // A "?" is no character of a Windows file name: there the write fails instead.
  const bool questionMarkInNames = kSeparator == '/';
  EXPECT_EQ(Answer(R"(["fs_write", ")" + Root() + R"(q\uD800.txt", "z"])"),
            questionMarkInNames ? R"({"result":1})" : R"({"result":0})");
  EXPECT_EQ(fs::exists(m_folder.Path() / "q?.txt"), questionMarkInNames);
  EXPECT_EQ(Answer(R"(["fs_write", ")" + Root() + R"(e.txt", "\\uD800"])"), R"({"result":6})")
      << "an escaped backslash is no escape";
  EXPECT_EQ(m_folder.Read("e.txt"), "\\uD800");
}

}  // namespace
