// The bridge's IDispatch from real script: the system's JScript engine with the object as its
// named item `external`, as a page in the WebBrowser control sees window.external. No page is
// rendered: under Wine nothing renders (no Wine Gecko), but the engine and the object are the
// ones a page would use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/message_target.h"
#include "files/copy_messages.h"
#include "host/automation/bridge_dispatch.h"
#include "host/automation/page_script.h"
#include "platform/code_page.h"
#include "platform/message_loop.h"
#include "tests/host/recording_window.h"
#include "tests/host/windows/script_engine.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

std::string ReadScript(const char* name) {
  std::ifstream file(std::filesystem::path(KESTRANE_SOURCE_DIR) / "tests/host/windows" / name,
                     std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A script string literal of `text`.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c == '\\' || c == '"' ? "\\"s + c : std::string(1, c);
  }
  return quoted + "\"";
}

// The main window's part in the copy's progress: each message calls the page function by name.
class CPageOwner final : public IMessageTarget {
 public:
  void OnPostedMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) override {
    if (m_engine != nullptr) {
      CPageScript(m_engine->Global()).CallCopyProgress(message, wParam, lParam);
    }
  }
  CScriptEngine* m_engine = nullptr;
};

class BridgeScript : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_apartment.Ready());
    ASSERT_TRUE(m_engine.Ready()) << "no JScript engine";
    m_owner.m_engine = &m_engine;
    m_window.m_folderAnswer = platform::Utf8ToAnsi("C:\\Папка\\");
    m_window.m_fileAnswer = platform::Utf8ToAnsi("C:\\Папка\\a.txt");
    // The page's own folder beside the program folder's Log and interface.
    std::filesystem::create_directory(m_folder.Path() / "work");
    const std::string slashed = m_folder.Slashed();
    const std::string work = slashed + "work" + slashed.back();
    ASSERT_EQ(m_engine.Run("var work = " + Quoted(platform::AnsiToUtf8(work)) + ";"), S_OK);
  }
  void TearDown() override { m_owner.m_engine = nullptr; }

  CComApartment m_apartment;
  CTempFolder m_folder;
  CPageOwner m_owner;
  CHostContext m_host{&m_owner, m_folder.Slashed()};
  CRecordingWindow m_window;
  CBridgeExternal m_external{m_host, m_window};
  CScriptEngine m_engine{m_external.Dispatch()};
};

TEST_F(BridgeScript, EveryMethodAnswersScriptOrRaisesACatchableError) {
  EXPECT_EQ(m_engine.Run(ReadScript("bridge_calls.js")), S_OK);
  // The copy's end and error messages come after fs_copy has returned to script.
  platform::PumpMessages();
  EXPECT_EQ(m_engine.Evaluate("problems.join('\\n')"), "");
  EXPECT_EQ(m_engine.Errors(), std::vector<std::string>{});

  // The window methods reached the window with their arguments coerced.
  EXPECT_EQ(m_window.m_filter, platform::Utf8ToAnsi("Текст|*.txt"));
  EXPECT_EQ(m_window.m_request.m_page, "page.htm");
  EXPECT_EQ(m_window.m_request.m_height, 4);
  EXPECT_TRUE(m_window.m_request.m_modeless);
  EXPECT_FALSE(m_window.m_request.m_resizable);
  EXPECT_TRUE(m_window.m_request.m_toolWindow);
  EXPECT_EQ(m_window.m_closes, 1);
  EXPECT_EQ(m_window.m_terminations, 1);
  EXPECT_EQ(m_window.m_caption, platform::Utf8ToAnsi("Заголовок"));
}

TEST_F(BridgeScript, TheCopysProgressCallsThePageFunctionsByNameWithTheirArguments) {
  ASSERT_EQ(m_engine.Run(ReadScript("bridge_calls.js")), S_OK);
  platform::PumpMessages();
  // The first copy: its start and progress inside the call (a progress callback calling the
  // bridge in turn), its end after it; the second copy, of a missing file: its start, then its
  // error with no arguments.
  EXPECT_EQ(m_engine.Evaluate("progress.join('|')"),
            "start number 0,0|progress 12,0 1|progress 12,12 1|end 0,0|"
            "start number 0,0|error 0");
}

TEST_F(BridgeScript, TheHostCallsAPageFunctionThatCallsTheBridge) {
  ASSERT_EQ(m_engine.Run(ReadScript("bridge_calls.js")), S_OK);
  CPageScript page(m_engine.Global());
  EXPECT_TRUE(page.HasFunction("callBridge"));
  EXPECT_TRUE(page.HasFunction("nested")) << "any global counts, not only functions";
  EXPECT_FALSE(page.HasFunction("no_such_function"));

  const ScriptValue arguments[] = {"C:\\вложенный\\"s};
  EXPECT_TRUE(page.CallFunction("callBridge", arguments));
  EXPECT_EQ(m_engine.Evaluate("nested"), "C:\\вложенный\\");
  EXPECT_EQ(m_host.m_rootDir, platform::Utf8ToAnsi("C:\\вложенный\\"));

  EXPECT_FALSE(page.CallFunction("no_such_function", {}));
  // A global that is no function, a function that throws: the call is handed over and fails
  // inside the engine; the program carries on.
  EXPECT_TRUE(page.CallFunction("nested", {}));
  EXPECT_TRUE(page.CallFunction("throwing", {}));
  EXPECT_TRUE(page.CallFunction("callBridge", arguments));
  EXPECT_FALSE(CPageScript(CComRef<IDispatch>()).HasFunction("callBridge")) << "no document";
}

TEST_F(BridgeScript, ThePagesOwnFunctionsAreFoundAfterTheyAreDefined) {
  // Nothing is kept between calls: a function defined late is served from then on.
  CPageScript page(m_engine.Global());
  EXPECT_FALSE(page.CallCopyProgress(WM_FS_COPY_PROGRESS, 1, 0));
  ASSERT_EQ(m_engine.Run("var seen = [];"
                         "function progress_onprogress(a, b) { seen.push(a + ',' + b); }"),
            S_OK);
  // A count of 2^31 or more arrives negative, as a signed 32-bit number.
  EXPECT_TRUE(page.CallCopyProgress(WM_FS_COPY_PROGRESS, 3221225472u, 5));
  EXPECT_EQ(m_engine.Evaluate("seen.join('|')"), "-1073741824,5");
  EXPECT_FALSE(page.CallCopyProgress(WM_FS_COPY_END, 0, 0)) << "progress_onend is not defined";
  EXPECT_FALSE(page.CallCopyProgress(WM_FS_COPY_ERROR - 0x10, 0, 0)) << "not a copy message";
}

}  // namespace
