// A wrong call's error as page script catches it in the real kestrane: told as the WebBrowser
// control tells it on Windows (e.message "<method>: <CODE>", e.number the HRESULT), so that one
// page reads it on both systems (interface/kestrane.d.ts).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/host/kestrane_program.h"

namespace {

// Each case: a wrong call, and what catch sees of it.
constexpr const char* kErrorsPage = R"(<script>
var x = window.external;
function caught(f) {
  try {
    f();
    return "no error";
  } catch (e) {
    return { message: e.message, number: e.number, unsigned: (e.number >>> 0).toString(16) };
  }
}
report("errors", JSON.stringify({
  tooFew: caught(function () { return x.fs_list(""); }),
  tooMany: caught(function () { return x.fs_read("a", "b", "c"); }),
  mismatch: caught(function () { return x.fs_list("", "abc"); }),
  nullArgument: caught(function () { return x.fs_create(null); }),
  upperCase: caught(function () { return x.FS_LIST("", 1, 2); }),
  invalid: caught(function () { return x.get_orderNumber(1, 1, 1, "A"); }),
  badDate: caught(function () { return x.get_orderNumber_ext("07.05", 1, 1, 1, "TRS"); })
}));
x.app_terminate();
</script>)";

nlohmann::json Caught(const std::string& message, double number, const std::string& hex) {
  return {{"message", message}, {"number", number}, {"unsigned", hex}};
}

TEST(CallErrors, AWrongCallThrowsItsMethodAndCodeAsMessageAndItsHresultAsNumber) {
  CKestraneProgram program;
  program.AddPage("content.htm", kErrorsPage);
  program.Start();
  const nlohmann::json errors = nlohmann::json::parse(program.Result("errors"));
  const nlohmann::json expected = {
      {"tooFew", Caught("fs_list: DISP_E_PARAMNOTOPTIONAL", -2147352561, "8002000f")},
      {"tooMany", Caught("fs_read: DISP_E_BADPARAMCOUNT", -2147352562, "8002000e")},
      {"mismatch", Caught("fs_list: DISP_E_TYPEMISMATCH", -2147352571, "80020005")},
      {"nullArgument", Caught("fs_create: DISP_E_TYPEMISMATCH", -2147352571, "80020005")},
      // The method as the table writes it, whatever case the page used.
      {"upperCase", Caught("fs_list: DISP_E_BADPARAMCOUNT", -2147352562, "8002000e")},
      {"invalid", Caught("get_orderNumber: E_INVALIDARG", -2147024809, "80070057")},
      {"badDate", Caught("get_orderNumber_ext: E_INVALIDARG", -2147024809, "80070057")},
  };
  EXPECT_EQ(errors, expected) << errors.dump(2);
  EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
