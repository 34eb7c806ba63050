#include "host/headless/json_protocol.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/temp_folder.h"

namespace {

class JsonProtocol : public ::testing::Test {
 protected:
  std::string Answer(std::string_view line) { return AnswerBridgeRequest(line, m_host, m_window); }

  CTempFolder m_folder;
  CHostContext m_host{nullptr, m_folder.Slashed()};
  CNoWindow m_window;
};

TEST_F(JsonProtocol, LinesThatAreNotARequestArrayAreBadRequests) {
  for (const char* line :
       {"", "not json", "[", "{}", "[]", "[1]", "[null]", "\"fs_list\"", "[\"fs_list\", [1]]",
        "[\"fs_list\", {\"a\": 1}]", "[\"fs_list\"] trailing", "[\"\xFF\"]"}) {
    EXPECT_EQ(Answer(line), R"({"error":"bad request"})") << line;
  }
  // A zero byte has no place in a request line, whatever follows it.
  using namespace std::string_view_literals;
  for (std::string_view line :
       {"[\"fs_file_exist\",\"/tmp\"]\0 garbage"sv, "[\"fs_file_exist\",\"/tmp\"]\0"sv,
        "\0[\"fs_file_exist\",\"/tmp\"]"sv, "[\"fs_file_exist\",\0\"/tmp\"]"sv}) {
    EXPECT_EQ(Answer(line), R"({"error":"bad request"})") << line.size();
  }
}

TEST_F(JsonProtocol, AutomationErrorsAreNamed) {
  EXPECT_EQ(Answer(R"(["fs_archive_read", "a", "b"])"), R"({"error":"DISP_E_UNKNOWNNAME"})");
  EXPECT_EQ(Answer(R"(["fs_list", ""])"), R"({"error":"DISP_E_PARAMNOTOPTIONAL"})");
  EXPECT_EQ(Answer(R"(["fs_del", "a", "b"])"), R"({"error":"DISP_E_BADPARAMCOUNT"})");
  EXPECT_EQ(Answer(R"(["fs_del", null])"), R"({"error":"DISP_E_TYPEMISMATCH"})");
}

TEST_F(JsonProtocol, ResultsAreStringsNumbersOrEmptyObjects) {
  EXPECT_EQ(Answer(R"(["fs_setRoot", "/tmp/Мир/"])"), R"({"result":"/tmp/Мир/"})");
  EXPECT_EQ(Answer(R"(["fs_file_exist", "/"])"), R"({"result":1})");
  EXPECT_EQ(Answer(R"(["app_set_caption", "x"])"), R"({})");
  EXPECT_EQ(Answer(R"(["dialog_selectFolder"])"), R"({"result":""})");
}

TEST_F(JsonProtocol, StringResultsAreEscapedAsTheJsonLibraryDoes) {
  // Every ASCII character (ASCII results take a path of their own) and text beyond ASCII.
  std::vector<std::string> roots = {"/tmp/Мир\"\\/", "/tmp/plain/"};
  for (int byte = 1; byte < 0x80; ++byte) {
    roots.push_back("/tmp/" + std::string(1, static_cast<char>(byte)) + "x/");
  }
  for (const auto& root : roots) {
    const std::string request = nlohmann::json::array({"fs_setRoot", root}).dump();
    EXPECT_EQ(Answer(request), nlohmann::json({{"result", root}}).dump()) << request;
  }
}

TEST_F(JsonProtocol, AHugeStringIsServed) {
  std::string text(8 << 20, 'x');
  std::string path = m_folder.Path().generic_string() + "/big.txt";
  EXPECT_EQ(Answer(R"(["fs_write", ")" + path + R"(", ")" + text + R"("])"),
            R"({"result":8388608})");
}

}  // namespace
