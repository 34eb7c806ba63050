// The folder and file choosers and the command line as a page gets them from the real kestrane,
// on a display of the test's own under openbox; the choosers are driven from the keyboard.

#include <gtest/gtest.h>

#include "tests/host/dialog_windows.h"
#include "tests/host/kestrane_program.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Each result is reported as JSON, so that the empty string stands out.
constexpr const char* kPickerPage = R"(<script>
waitFor("folder", function () {
  report("folder", JSON.stringify(window.external.dialog_selectFolder()));
});
waitFor("file", function () {
  report("file", JSON.stringify(window.external.dialog_selectFile(
      "Text files (*.txt)|*.txt|All files (*.*)|*.*||")));
});
</script>)";

std::string Json(const std::string& text) {
  return "\"" + text + "\"";
}

class Pickers : public ::testing::Test {
 protected:
  void SetUp() override {
    m_program.AddPage("content.htm", kPickerPage);
    // The chooser keeps its settings in memory, not in the user's.
    m_program.Start({"GSETTINGS_BACKEND=memory"});
    m_main = m_program.WindowId();
    ASSERT_FALSE(m_main.empty());
  }
  std::string X(const std::vector<std::string>& argv) { return m_program.Display().Run(argv); }
  // Opens the chooser through the page and waits until it has the focus.
  std::string OpenChooser(const std::string& which, const std::string& title) {
    m_program.Signal(which);
    return WaitForActiveWindowNamed(m_program.Display(), title);
  }
  // The chooser is owned by the calling window and modal.
  void ExpectModalFor(const std::string& chooser, const std::string& owner) {
    std::string transient = WindowProperty(m_program.Display(), chooser, "WM_TRANSIENT_FOR");
    EXPECT_NE(transient.find("0x" + ToHex(owner)), std::string::npos) << transient;
    EXPECT_NE(
        WindowProperty(m_program.Display(), chooser, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL"),
        std::string::npos);
  }
  static std::string ToHex(const std::string& decimal) {
    char text[32];
    std::snprintf(text, sizeof text, "%lx", std::stoul(decimal));
    return text;
  }

  CKestraneProgram m_program;
  std::string m_main;
};

TEST_F(Pickers, TheFolderChooserGivesTheFolderWithASlash) {
  fs::path folder = m_program.Folder() / fs::u8path("Папка 1");
  fs::create_directory(folder);
  std::string chooser = OpenChooser("folder", "Обзор папок");
  ASSERT_FALSE(chooser.empty());
  ExpectModalFor(chooser, m_main);
  ASSERT_TRUE(EnterPathInChooser(m_program.Display(), folder));
  EXPECT_EQ(m_program.Result("folder"), Json(folder.string() + "/"));
}

TEST_F(Pickers, TheFileChooserGivesTheFullPathWithWhatWindows1251LacksAsQuestionMarks) {
  fs::path folder = m_program.Folder() / fs::u8path("Папка 1");
  fs::create_directory(folder);
  WriteFileBytes(folder / fs::u8path("中文 Отчёт.TXT"), "text");
  std::string chooser = OpenChooser("file", "Открытие");
  ASSERT_FALSE(chooser.empty());
  ExpectModalFor(chooser, m_main);
  ASSERT_TRUE(EnterPathInChooser(m_program.Display(), folder / fs::u8path("中文 Отчёт.TXT")));
  EXPECT_EQ(m_program.Result("file"), Json((folder / fs::u8path("?? Отчёт.TXT")).string()));
}

TEST_F(Pickers, EscapeCancelsEitherChooserWithTheEmptyString) {
  ASSERT_FALSE(OpenChooser("folder", "Обзор папок").empty());
  X({"xdotool", "key", "Escape"});
  EXPECT_EQ(m_program.Result("folder"), Json(""));
  ASSERT_FALSE(OpenChooser("file", "Открытие").empty());
  X({"xdotool", "key", "Escape"});
  EXPECT_EQ(m_program.Result("file"), Json(""));
  EXPECT_EQ(ShownKestraneWindows(m_program.Display()).size(), 1u);
}

TEST(CommandLine, ThePageGetsEachArgumentTrimmedOnALineOfItsOwnAndNoneOfGtksOptions) {
  struct Case {
    std::vector<std::string> m_arguments;
    std::string m_expected;  // as the page reports it, JSON
  };
  const Case cases[] = {
      {{}, R"("")"},
      {{"one", "two words", "  padded  ", "--name=kestrane-test", "Кириллица", "中文"},
       R"("one\ntwo words\npadded\nКириллица\n??\n")"},
  };
  for (const auto& c : cases) {
    CKestraneProgram program;
    program.AddPage("content.htm", R"(<script>
report("cmd", JSON.stringify(window.external.system_getCmdLine()));
window.external.app_terminate();
</script>)");
    program.Start({}, c.m_arguments);
    EXPECT_EQ(program.Result("cmd"), c.m_expected);
    EXPECT_EQ(program.WaitForExit(), 0);
  }
}

}  // namespace
