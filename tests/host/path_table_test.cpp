// What every method that takes a path answers for the paths a careless page gives: folders where
// files are expected and files where folders are, a folder moved onto a file or into itself,
// empty paths, 5,000-byte paths, paths longer than any system takes, names Windows forbids. One
// table for both systems: a row whose answer differs by system says why. A call that fails
// leaves every file and folder as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "host/headless/json_protocol.h"
#include "tests/support/system_names.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr bool kWindows = kSeparator == '\\';

struct Case {
  const char* m_what;  // the case; where the systems answer differently, why
  json m_request;
  const char* m_answer;  // on both systems, or on Linux where m_windows is given
  std::optional<const char*> m_windows = std::nullopt;
};

class PathTable : public ::testing::Test {
 protected:
  void SetUp() override {
    m_folder.Write("data", "keep");
    fs::create_directory(m_folder.Path() / "sub");
    m_folder.Write("sub/inner.txt", "x");
    fs::create_directory(m_folder.Path() / "empty");
    // An empty archive: its end record alone.
    m_folder.Write("a.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  }

  std::string Answer(const json& request) {
    return AnswerBridgeRequest(request.dump(), m_host, m_window);
  }
  // With "/" on every system, which Windows takes too.
  std::string Root() const { return m_folder.Path().generic_string() + "/"; }

  // Every file and folder under the fixture's folder with the bytes of each file.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(m_folder.Path())) {
      const std::string name = fs::relative(entry.path(), m_folder.Path()).generic_string();
      tree[name] = entry.is_directory() ? "<folder>" : ReadFileBytes(entry.path());
    }
    return tree;
  }

  // Each case's answer, and the folder's tree as it was before the table after each.
  void ExpectTable(std::span<const Case> cases) {
    const auto tree = Tree();
    for (const Case& c : cases) {
      const std::string expected = kWindows && c.m_windows ? *c.m_windows : c.m_answer;
      const std::string request = c.m_request.dump().substr(0, 200);
      EXPECT_EQ(Answer(c.m_request), expected) << c.m_what << "\n" << request;
      EXPECT_EQ(Tree(), tree) << "changed by: " << c.m_what << "\n" << request;
    }
  }

  CTempFolder m_folder;
  CHostContext m_host{nullptr, m_folder.Slashed()};
  CNoWindow m_window;
};

TEST_F(PathTable, WrongKindsOfPathFailAndLeaveEverythingAsItWas) {
  const std::string t = Root();
  const std::string longName = t + std::string(5000, 'a');
  // 5,000 bytes that name `data` through steps into `sub` and back.
  std::string longSteps = t;
  while (longSteps.size() < 5000) {
    longSteps += "sub/../";
  }
  longSteps += "data";
  const Case kCases[] = {
      // A folder where a file is expected.
      {"read a folder", {"fs_read_1251", "sub", t}, R"({"result":""})"},
      {"read a folder in a folder", {"fs_read", "sub", t}, R"({"result":""})"},
      {"write over a folder", {"fs_write", t + "sub", "text"}, R"({"result":0})"},
      {"digest of a folder", {"fs_md5_file", t + "sub"}, R"({"result":"INIT_FALSE"})"},
      {"copy a folder", {"fs_copy", t + "sub", t + "copy"}, R"({"result":0})"},
      {"copy a file onto a folder", {"fs_copy", t + "data", t + "empty"}, R"({"result":0})"},
      {"delete a folder", {"fs_del", t + "sub"}, R"({"result":0})"},
      {"a folder as an archive", {"fs_arhive_read", t + "sub", "e.txt"}, R"({"result":""})"},
      {"write into a folder as into an archive",
       {"fs_arhive_write", t + "sub", "e.txt", "text"},
       R"({"result":0})"},
      {"start a folder", {"fs_exec", t + "sub"}, R"({"result":0})"},
      // Moves: a folder never replaces anything, and nothing replaces a folder.
      {"move a folder onto a file", {"fs_move", t + "sub", t + "data"}, R"({"result":0})"},
      {"move a folder onto an empty folder",
       {"fs_move", t + "sub", t + "empty"},
       R"({"result":0})"},
      {"move a folder into itself", {"fs_move", t + "sub", t + "sub/inner"}, R"({"result":0})"},
      {"move a file onto a folder", {"fs_move", t + "data", t + "empty"}, R"({"result":0})"},
      {"move a file onto a folder with a file",
       {"fs_move", t + "data", t + "sub"},
       R"({"result":0})"},
      // A file where a folder is expected.
      {"list a file", {"fs_list", t + "data", 0}, R"({"result":""})"},
      {"create a folder over a file", {"fs_create", "data"}, R"({"result":0})"},
      {"create a folder in a file", {"fs_create", "data/new"}, R"({"result":0})"},
      {"read from a file as a folder", {"fs_read", "x", t + "data"}, R"({"result":""})"},
      {"write into a file as a folder", {"fs_write", t + "data/x", "text"}, R"({"result":0})"},
      {"a name inside a file", {"fs_file_exist", t + "data/x"}, R"({"result":0})"},
      {"move a file into a file",
       {"fs_move", t + "sub/inner.txt", t + "data/inner.txt"},
       R"({"result":0})"},
      // Empty paths.
      {"empty: exists", {"fs_file_exist", ""}, R"({"result":0})"},
      {"empty: delete", {"fs_del", ""}, R"({"result":0})"},
      {"empty: write", {"fs_write", "", "text"}, R"({"result":0})"},
      {"empty: read", {"fs_read_1251", "", t}, R"({"result":""})"},
      {"empty: digest", {"fs_md5_file", ""}, R"({"result":"INIT_FALSE"})"},
      {"empty: move from", {"fs_move", "", t + "moved"}, R"({"result":0})"},
      {"empty: move to", {"fs_move", t + "data", ""}, R"({"result":0})"},
      {"empty: copy from", {"fs_copy", "", t + "copy"}, R"({"result":0})"},
      {"empty: copy to", {"fs_copy", t + "data", ""}, R"({"result":0})"},
      {"empty: archive", {"fs_arhive_read", "", "e.txt"}, R"({"result":""})"},
      {"empty: archive write", {"fs_arhive_write", "", "e.txt", "text"}, R"({"result":0})"},
      {"empty: start", {"fs_exec", ""}, R"({"result":0})"},
      // 5,000 bytes: a name longer than any file system takes.
      {"long: exists", {"fs_file_exist", longName}, R"({"result":0})"},
      {"long: write", {"fs_write", longName, "text"}, R"({"result":0})"},
      {"long: read", {"fs_read_1251", std::string(5000, 'a'), t}, R"({"result":""})"},
      {"long: digest", {"fs_md5_file", longName}, R"({"result":"INIT_FALSE"})"},
      {"long: delete", {"fs_del", longName}, R"({"result":0})"},
      {"long: move to", {"fs_move", t + "data", longName}, R"({"result":0})"},
      {"long: copy to", {"fs_copy", t + "data", longName}, R"({"result":0})"},
      {"long: create", {"fs_create", std::string(5000, 'a')}, R"({"result":0})"},
      {"long: list", {"fs_list", longName, 0}, R"({"result":""})"},
      {"long: archive", {"fs_arhive_read", longName, "e.txt"}, R"({"result":""})"},
      {"long: start", {"fs_exec", longName}, R"({"result":0})"},
      // A long path of short names: Linux's paths end at 4,096 bytes (PATH_MAX), Windows' reach
      // 32,767 characters.
      {"long steps: exists", {"fs_file_exist", longSteps}, R"({"result":0})", R"({"result":1})"},
      {"long steps: read",
       {"fs_read_1251", longSteps.substr(t.size()), t},
       R"({"result":""})",
       R"({"result":"keep"})"},
      // Names that Windows forbids and Linux takes: "<", a device's name.
      {"a name with <: Linux's names take it", {"fs_file_exist", t + "a<b.txt"}, R"({"result":0})"},
      {"a device's name: every Windows folder shows the device",
       {"fs_file_exist", t + "nul"},
       R"({"result":0})",
       R"({"result":1})"},
  };
  ExpectTable(kCases);
  EXPECT_EQ(m_folder.Read("data"), "keep");
}

// Names Windows forbids are files like any other on Linux: the write that makes one succeeds
// there and fails on Windows, and fails without making anything else.
TEST_F(PathTable, NamesWindowsForbidsAreRefusedThereAlone) {
  const std::string t = Root();
  for (const char* name : {"a<b.txt", "a>b", "a|b", "a\"b", "a*b", "a?b", "aux.txt", "con"}) {
    const auto before = Tree();
    EXPECT_EQ(Answer({"fs_write", t + name, "text"}),
              kWindows ? R"({"result":0})" : R"({"result":4})")
        << name;
    if (kWindows) {
      EXPECT_EQ(Tree(), before) << name;
    } else {
      EXPECT_EQ(m_folder.Read(name), "text");
    }
  }
}

// A path longer than the system's counted strings hold would wrap on Windows: 52,428,800
// characters are 104,857,600 bytes, 0 in 16 bits, the current folder; 32,768 more characters
// than a file's path name that file. Refused before any call, on both systems alike.
TEST_F(PathTable, PathsLongerThanTheSystemTakesNameNothing) {
  const std::string t = Root();
  // Past the `data` path, as many characters as wrap to nothing (the \\?\ prefix of a long
  // path included).
  const std::string wrapsToData = t + "data/" + std::string(32767, 'a');
  const std::string wrapsToSub = t + "sub/" + std::string(32767, 'a');
  const Case kCases[] = {
      {"the current folder", {"fs_file_exist", std::string(52'428'800, 'a')}, R"({"result":0})"},
      {"exists", {"fs_file_exist", wrapsToData}, R"({"result":0})"},
      {"read", {"fs_read_1251", wrapsToData.substr(t.size()), t}, R"({"result":""})"},
      {"digest", {"fs_md5_file", wrapsToData}, R"({"result":"INIT_FALSE"})"},
      {"write", {"fs_write", wrapsToData, "text"}, R"({"result":0})"},
      {"delete", {"fs_del", wrapsToData}, R"({"result":0})"},
      {"move from", {"fs_move", wrapsToData, t + "moved"}, R"({"result":0})"},
      {"move to", {"fs_move", t + "sub/inner.txt", wrapsToData}, R"({"result":0})"},
      {"copy from", {"fs_copy", wrapsToData, t + "copy"}, R"({"result":0})"},
      {"copy to", {"fs_copy", t + "sub/inner.txt", wrapsToData}, R"({"result":0})"},
      {"list", {"fs_list", wrapsToSub, 0}, R"({"result":""})"},
      {"start", {"fs_exec", wrapsToData}, R"({"result":0})"},
  };
  ExpectTable(kCases);
}

}  // namespace
