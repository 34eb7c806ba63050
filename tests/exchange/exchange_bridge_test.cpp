// The exchange methods as page script reaches them: through kestrane-bridge.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/exchange/independent_zip.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

namespace {

using Lines = std::vector<std::string>;
using Json = nlohmann::json;

TEST(ExchangeBridge, OrderNumbersAndTheirInvalidArguments) {
  CTempFolder app;
  auto answers =
      RunBridge({Json::array({"get_orderNumber_ext", "25.12.2019", 33554431, 7, 31, "ZZZ"}).dump(),
                 Json::array({"get_decodeOrderNumber", "-4463556476790635544"}).dump(),
                 Json::array({"get_orderNumber", 1, 2, 3, "A"}).dump(),
                 Json::array({"get_orderNumber_ext", "25.12", 1, 2, 3, "ABC"}).dump(),
                 Json::array({"get_orderNumber_ext", "1.2.2024", 1, 2, 3, ""}).dump()},
                app.Path().string());
  EXPECT_EQ(answers,
            (Lines{R"({"result":"8993125328570286079"})",
                   R"({"result":"20240201-ABC67-600-001000"})", R"({"error":"E_INVALIDARG"})",
                   R"({"error":"E_INVALIDARG"})", R"({"error":"E_INVALIDARG"})"}));
}

TEST(ExchangeBridge, ArchivePathsAreTakenAsGivenNotJoinedToTheRoot) {
  CTempFolder app;
  CTempFolder work;
  MakeArchive(work.Path() / "a.zip", {{"old.txt", "old"}});
  auto answers =
      RunBridge({Json::array({"fs_setRoot", app.Path().string()}).dump(),
                 Json::array({"fs_arhive_write", "a.zip", "Папка\\сон.txt", "Мир"}).dump(),
                 Json::array({"fs_arhive_read", "a.zip", "Папка\\сон.TXT"}).dump(),
                 Json::array({"fs_arhive_read", "a.zip", "папка\\сон.txt"}).dump(),
                 Json::array({"fs_arhive_read", "a.zip", "OLD.txt"}).dump(),
                 Json::array({"fs_arhive_write", "missing.zip", "x", "y"}).dump()},
                app.Path().string(), work.Path().string());
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(Lines(answers.begin() + 1, answers.end()),
            (Lines{R"({"result":1})", R"({"result":"Мир"})", R"({"result":""})",
                   R"({"result":"old"})", R"({"result":0})"}));
  EXPECT_FALSE(std::filesystem::exists(work.Path() / "missing.zip"));
  EXPECT_FALSE(std::filesystem::exists(app.Path() / "a.zip"));
}

TEST(ExchangeBridge, FormPostAndUrlCheck) {
  CTestHttpServer server;
  CTempFolder app;
  auto answers = RunBridge(
      {Json::array({"net_send_post", server.Url("/status/200?body=%D0%B4%D0%B0"), "b=2&имя=1"})
           .dump(),
       Json::array({"net_check_url", server.Url("/status/404")}).dump(),
       Json::array({"net_check_url", "http:///nowhere"}).dump()},
      app.Path().string());
  EXPECT_EQ(answers,
            (Lines{R"({"result":"да"})", R"({"result":"Not Found"})", R"({"result":""})"}));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(RequestBody(requests[0]), "b=2&%E8%EC%FF=1");
}

}  // namespace
