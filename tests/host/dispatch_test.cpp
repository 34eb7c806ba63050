#include "host/bridge/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/bridge/bridge_table.h"
#include "tests/host/recording_window.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

TEST(LookUpBridgeMethod, FindsNamesWithoutRegardToCase) {
  struct Case {
    const char* name;
    std::optional<int> id;
  } cases[] = {
      {"fs_setRoot", 1},
      {"fs_list", 2},
      {"FS_LIST", 2},
      {"Fs_List", 2},
      {"fs_read_1251", 4},
      {"fs_read", 5},
      {"fs_arhive_read", 10},
      {"FS_ARHIVE_WRITE", 11},
      {"dialog_open", 17},
      {"system_getcmdline", 23},
      {"get_orderNumber", 24},
      {"get_orderNumber_ext", 25},
      {"fs_md5_file", 27},
      {"fs_archive_read", std::nullopt},
      {"fs_list ", std::nullopt},
      {"", std::nullopt},
      {"fs_\xD0\xBB"
       "ist",
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LookUpBridgeMethod(c.name), c.id) << c.name;
  }
}

TEST(LookUpBridgeMethod, EveryTableNameFindsItsOwnPosition) {
  const auto& table = BridgeMethodTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(LookUpBridgeMethod(table[i].m_name), static_cast<int>(i + 1)) << table[i].m_name;
  }
}

// The types every row reads off its wrapper's signature, as the page sees the methods.
TEST(BridgeMethodTable, RowsCarryTheTypesOfTheirWrappers) {
  using enum BridgeType;
  const struct {
    std::string_view m_name;
    std::vector<BridgeType> m_parameters;
    BridgeType m_result;
  } kRows[] = {
      {"fs_setRoot", {Path}, String},
      {"fs_list", {Path, Integer}, String},
      {"fs_create", {Path}, Integer},
      {"fs_read_1251", {Path, Path}, String},
      {"fs_read", {Path, Path}, String},
      {"fs_write", {Path, String}, Integer},
      {"fs_copy", {Path, Path}, Integer},
      {"fs_move", {Path, Path}, Integer},
      {"fs_log", {String}, None},
      {"fs_arhive_read", {Path, Path}, String},
      {"fs_arhive_write", {Path, Path, String}, Integer},
      {"fs_exec", {Path}, Integer},
      {"fs_del", {Path}, Integer},
      {"fs_file_exist", {Path}, Integer},
      {"dialog_selectFolder", {}, String},
      {"dialog_selectFile", {String}, String},
      {"dialog_open",
       {Path, Integer, Integer, Integer, Integer, Boolean, Boolean, Boolean},
       Integer},
      {"dialog_close", {}, None},
      {"net_check_url", {Path}, String},
      {"net_send_post", {Path, String}, String},
      {"app_terminate", {}, None},
      {"app_set_caption", {String}, None},
      {"system_getCmdLine", {}, String},
      {"get_orderNumber", {Integer, Integer, Integer, String}, String},
      {"get_orderNumber_ext", {String, Integer, Integer, Integer, String}, String},
      {"get_decodeOrderNumber", {String}, String},
      {"fs_md5_file", {Path}, String},
  };
  const auto& table = BridgeMethodTable();
  ASSERT_EQ(table.size(), std::size(kRows));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].m_name, kRows[i].m_name) << "id " << i + 1;
    EXPECT_EQ(std::vector<BridgeType>(table[i].m_parameters.begin(), table[i].m_parameters.end()),
              kRows[i].m_parameters)
        << kRows[i].m_name;
    EXPECT_EQ(table[i].m_result, kRows[i].m_result) << kRows[i].m_name;
  }
}

class BridgeInvocation : public ::testing::Test {
 protected:
  CInvocationResult Invoke(const char* name, std::vector<ScriptValue> arguments) {
    return InvokeBridgeMethod(*LookUpBridgeMethod(name), arguments, m_host, m_window);
  }

  CTempFolder m_folder;
  CHostContext m_host{nullptr, m_folder.Slashed()};
  CRecordingWindow m_window;
};

TEST_F(BridgeInvocation, ArgumentCountErrorsComeBeforeTheMethodRuns) {
  EXPECT_EQ(Invoke("fs_create", {}).m_error, BridgeError::ParamNotOptional);
  EXPECT_EQ(Invoke("fs_create", {"x"s, "y"s}).m_error, BridgeError::BadParamCount);
  EXPECT_EQ(Invoke("fs_list", {""s}).m_error, BridgeError::ParamNotOptional);
  EXPECT_EQ(Invoke("fs_list", {""s, 1.0, 2.0}).m_error, BridgeError::BadParamCount);
  EXPECT_EQ(Invoke("dialog_close", {1.0}).m_error, BridgeError::BadParamCount);
  EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "x"));
  EXPECT_EQ(m_window.m_closes, 0);
}

TEST_F(BridgeInvocation, ArgumentsAreCoercedToTheirDeclaredTypes) {
  auto result = Invoke("dialog_open", {"popup.htm"s, "10"s, 20.0, 300.4, true, 1.0, "0"s, "TRUE"s});
  ASSERT_FALSE(result.m_error);
  EXPECT_EQ(result.m_value, ScriptValue(1.0));
  EXPECT_EQ(m_window.m_request.m_page, "popup.htm");
  EXPECT_EQ(m_window.m_request.m_x, 10);
  EXPECT_EQ(m_window.m_request.m_y, 20);
  EXPECT_EQ(m_window.m_request.m_width, 300);
  EXPECT_EQ(m_window.m_request.m_height, -1);
  EXPECT_TRUE(m_window.m_request.m_modeless);
  EXPECT_FALSE(m_window.m_request.m_resizable);
  EXPECT_TRUE(m_window.m_request.m_toolWindow);
}

TEST_F(BridgeInvocation, AnUncoercibleArgumentFailsTheCallBeforeTheMethodRuns) {
  auto result = Invoke("dialog_open", {"p"s, "ten"s, 0.0, 0.0, 0.0, false, false, false});
  EXPECT_EQ(result.m_error, BridgeError::TypeMismatch);
  EXPECT_EQ(m_window.m_request.m_page, "");
  EXPECT_EQ(Invoke("fs_create", {CScriptNull{}}).m_error, BridgeError::TypeMismatch);
}

TEST_F(BridgeInvocation, ACharacterOutsideWindows1251ReachesTheMethodAsAQuestionMark) {
  EXPECT_FALSE(Invoke("app_set_caption", {"Окно 中"s}).m_error);
  EXPECT_EQ(m_window.m_caption, "\xCE\xEA\xED\xEE ?");
}

TEST_F(BridgeInvocation, MethodsWithoutResultGiveNoValue) {
  for (const char* name : {"dialog_close", "app_terminate"}) {
    auto result = Invoke(name, {});
    EXPECT_FALSE(result.m_error) << name;
    EXPECT_EQ(result.m_value, ScriptValue(std::monostate{})) << name;
  }
  EXPECT_EQ(Invoke("app_set_caption", {""s}).m_value, ScriptValue(std::monostate{}));
}

TEST_F(BridgeInvocation, AnEmptyStringResultIsAnEmptyString) {
  EXPECT_EQ(Invoke("dialog_selectFolder", {}).m_value, ScriptValue(""s));
  EXPECT_EQ(Invoke("fs_read", {"missing"s, ""s}).m_value, ScriptValue(""s));
}

}  // namespace
