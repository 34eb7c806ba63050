// Secondary windows as users meet them: the real kestrane with test pages that call dialog_open,
// on a display of the test's own under openbox, driven with xdotool.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/host/dialog_windows.h"
#include "tests/host/kestrane_program.h"
#include "tests/support/child_process.h"
#include "tests/support/running_child.h"

namespace {

namespace fs = std::filesystem;

// Opens what the test asks for when signalled, and reports the result with whether the new
// page had loaded when the call returned.
constexpr const char* kOpenHelper = R"(<script>
function openWhenSignalled(name, page, x, y, width, height, modeless, resizable, tool) {
  waitFor(name, function () {
    var result = window.external.dialog_open(page, x, y, width, height, modeless, resizable, tool);
    report(name, result + " " + window.external.fs_file_exist(root + "result-" + page));
  });
}
</script>)";

// The main page counts the clicks it gets.
const std::string kOpenerPage = std::string(kOpenHelper) + R"(<script>
var clicks = 0;
document.addEventListener("mousedown", function () { report("clicks", ++clicks); });
</script>)";

// A page that reports its load under its own name.
std::string LoadedPage(const std::string& name, const std::string& script = {}) {
  return std::string(kOpenHelper) + "<script>window.onload = function () { report(\"" + name +
         "\", 1); };" + script + "</script>";
}

class SecondaryWindow : public ::testing::Test {
 protected:
  // Starts kestrane with the opener page plus `script`, and the pages given.
  void Start(const std::string& script,
             const std::vector<std::pair<std::string, std::string>>& pages = {}) {
    m_program.AddPage("content.htm", kOpenerPage + "<script>" + script + "</script>");
    for (const auto& [name, body] : pages) {
      m_program.AddPage(name, body);
    }
    m_program.Start();
    m_main = m_program.WindowId();
    ASSERT_FALSE(m_main.empty());
  }
  std::string X(const std::vector<std::string>& argv) { return m_program.Display().Run(argv); }
  // The shown windows other than the main window, once there are `count` of them.
  std::vector<std::string> Secondaries(std::size_t count) {
    auto windows = WaitForShownKestraneWindows(m_program.Display(), count + 1);
    windows.erase(std::remove(windows.begin(), windows.end(), m_main), windows.end());
    return windows;
  }
  CWindowGeometry Geometry(const std::string& id) {
    return ReadWindowGeometry(m_program.Display(), id);
  }
  std::string Name(const std::string& id) { return X({"xdotool", "getwindowname", id}); }
  std::string Property(const std::string& id, const std::string& name) {
    return WindowProperty(m_program.Display(), id, name);
  }
  void ClickInto(const std::string& id, int x, int y) {
    X({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y), "click", "1"});
  }
  // "IsViewable", "IsUnMapped", or "" once the window is destroyed.
  std::string MapState(const std::string& id) {
    std::string info = X({"xwininfo", "-id", id});
    std::size_t at = info.find("Map State: ");
    return at == std::string::npos ? "" : info.substr(at + 11, info.find('\n', at) - at - 11);
  }
  fs::path ResultFile(const std::string& name) { return m_program.Folder() / ("result-" + name); }

  CKestraneProgram m_program;
  std::string m_main;
};

TEST_F(SecondaryWindow, AModelessToolWindowSitsAtTheOffsetAndAClickIntoTheOpenerClosesIt) {
  Start(R"(openWhenSignalled("open", "popup.htm", 10, 20, 300, 200, true, false, true);)",
        {{"popup.htm", LoadedPage("popup.htm")}});
  m_program.Signal("open");
  // The call returned once the page had loaded.
  EXPECT_EQ(m_program.Result("open"), "1 1");
  auto popups = Secondaries(1);
  ASSERT_EQ(popups.size(), 1u);
  const std::string popup = popups[0];

  CWindowGeometry main = Geometry(m_main);
  CWindowGeometry geometry = Geometry(popup);
  EXPECT_GT(geometry.m_top, 0) << "openbox draws a caption";
  EXPECT_EQ(geometry.OuterX(), main.m_x + 10);
  EXPECT_EQ(geometry.OuterY(), main.m_y + 20);
  EXPECT_EQ(geometry.OuterWidth(), 300);
  EXPECT_EQ(geometry.OuterHeight(), 200);
  EXPECT_EQ(Name(popup), "\n");
  EXPECT_NE(Property(popup, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_UTILITY"),
            std::string::npos);
  EXPECT_NE(Property(popup, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
  EXPECT_NE(Property(popup, "WM_NORMAL_HINTS").find("program specified maximum size: 298 by"),
            std::string::npos)
      << "held at its size: " << Property(popup, "WM_NORMAL_HINTS");

  // A click into the opener, away from the pop-up: the pop-up goes, the page gets the click.
  ClickInto(m_main, 700, 500);
  EXPECT_EQ(Secondaries(0).size(), 0u);
  EXPECT_EQ(m_program.Result("clicks"), "1");
}

TEST_F(SecondaryWindow, APopUpStaysWhileTheUserWorksInItAndGoesWhenAnotherApplicationIsActivated) {
  Start(R"(openWhenSignalled("open", "popup.htm", 10, 20, 300, 200, true, false, true);)",
        {{"popup.htm", LoadedPage("popup.htm", R"(
document.addEventListener("mousedown", function () { report("popup-click", 1); });
waitFor("ping", function () { report("pong", 1); });
waitFor("hide", function () { window.external.dialog_close(); });)")}});
  m_program.Signal("open");
  ASSERT_EQ(m_program.Result("open"), "1 1");
  auto popups = Secondaries(1);
  ASSERT_EQ(popups.size(), 1u);

  // Focus moving between our own windows is no switch to another application: once the pop-up's
  // page has answered after the click, the check has run and the pop-up is still there.
  ClickInto(popups[0], 100, 100);
  ASSERT_EQ(m_program.Result("popup-click"), "1");
  m_program.Signal("ping");
  ASSERT_EQ(m_program.Result("pong"), "1");
  EXPECT_EQ(ShownKestraneWindows(m_program.Display()).size(), 2u);

  // Its page's dialog_close only hides it.
  m_program.Signal("hide");
  EXPECT_EQ(Secondaries(0).size(), 0u);
  EXPECT_NE(MapState(popups[0]), "") << "hidden, not destroyed";

  CChildOptions options;
  options.m_environment = {m_program.Display().Environment()};
  CRunningChild other({FindProgramOnPath("xmessage"), "another application"}, {}, options);
  std::string otherWindow = WaitForActiveWindowNamed(m_program.Display(), "xmessage");
  ASSERT_FALSE(otherWindow.empty());
  EXPECT_TRUE(WaitFor([&] { return MapState(popups[0]).empty(); })) << "destroyed";
  EXPECT_FALSE(fs::exists(ResultFile("clicks"))) << "the opener got no click";
}

// How a modal window is closed: by its page's dialog_close, or by its close box (Alt+F4 asks
// the window to close as the close box does).
enum class ModalClose { Page, CloseBox };

class ModalWindow : public SecondaryWindow, public ::testing::WithParamInterface<ModalClose> {};

TEST_P(ModalWindow, BlocksTheOpenersScriptAndInputUntilItClosesWhileItsOwnPageRuns) {
  Start(R"(
waitFor("open", function () {
  var result = window.external.dialog_open("modal.htm", 30, 40, 400, 300, false, false, false);
  report("open", result);
  // Input held back while the call waited would arrive now.
  setTimeout(function () { report("clicks-after", clicks); }, 300);
});)",
        {{"modal.htm", R"(<script>
var ticks = 0;
setInterval(function () { report("ticks", ++ticks); }, 20);
waitFor("close", function () { window.external.dialog_close(); });
</script>)"}});
  m_program.Signal("open");
  auto dialogs = Secondaries(1);
  ASSERT_EQ(dialogs.size(), 1u);
  const std::string dialog = dialogs[0];
  EXPECT_EQ(Name(dialog), "Dialog\n");
  EXPECT_NE(Property(dialog, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL"), std::string::npos);
  EXPECT_NE(Property(dialog, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
            std::string::npos);
  CWindowGeometry main = Geometry(m_main);
  CWindowGeometry geometry = Geometry(dialog);
  EXPECT_EQ(geometry.OuterX(), main.m_x + 30);
  EXPECT_EQ(geometry.OuterY(), main.m_y + 40);
  EXPECT_EQ(geometry.OuterWidth(), 400);
  EXPECT_EQ(geometry.OuterHeight(), 300);

  // The modal page's timer runs; a click into the opener reaches nobody, and the opener's call
  // is still waiting after the timer has gone on.
  auto ticksReach = [&](int count) {
    return WaitFor([&] {
      std::string ticks = ReadFileBytes(ResultFile("ticks"));
      return !ticks.empty() && std::stoi(ticks) >= count;
    });
  };
  ASSERT_TRUE(ticksReach(3));
  ClickInto(m_main, 700, 500);
  const int ticksAtClick = std::stoi(ReadFileBytes(ResultFile("ticks")));
  ASSERT_TRUE(ticksReach(ticksAtClick + 5));
  EXPECT_FALSE(fs::exists(ResultFile("open")));
  EXPECT_EQ(ShownKestraneWindows(m_program.Display()).size(), 2u);

  if (GetParam() == ModalClose::Page) {
    m_program.Signal("close");
  } else {
    ASSERT_EQ(WaitForActiveWindowNamed(m_program.Display(), "^Dialog$"), dialog);
    X({"xdotool", "key", "alt+F4"});
  }
  EXPECT_EQ(m_program.Result("open"), "1");
  EXPECT_EQ(Secondaries(0).size(), 0u);
  EXPECT_EQ(m_program.Result("clicks-after"), "0");
}

INSTANTIATE_TEST_SUITE_P(ClosedBy, ModalWindow,
                         ::testing::Values(ModalClose::Page, ModalClose::CloseBox),
                         [](const auto& info) {
                           return info.param == ModalClose::Page ? "ItsPage" : "ItsCloseBox";
                         });

TEST_F(SecondaryWindow, NegativeOffsetsPlaceTheWindowLeftOfAndAboveTheOpenersClientArea) {
  // From a window in the middle of the screen, so that the second one stays on it.
  Start(R"(openWhenSignalled("open", "first.htm", 300, 300, 400, 300, true, true, false);)",
        {{"first.htm",
          LoadedPage("first.htm", R"(openWhenSignalled("second", "second.htm", -30, -15, 200, 150,
                                                   true, true, false);)")},
         {"second.htm", LoadedPage("second.htm")}});
  m_program.Signal("open");
  ASSERT_EQ(m_program.Result("open"), "1 1");
  auto first = Secondaries(1);
  ASSERT_EQ(first.size(), 1u);
  m_program.Signal("second");
  ASSERT_EQ(m_program.Result("second"), "1 1");
  auto both = Secondaries(2);
  ASSERT_EQ(both.size(), 2u);
  const std::string second = both[0] == first[0] ? both[1] : both[0];
  CWindowGeometry opener = Geometry(first[0]);
  CWindowGeometry geometry = Geometry(second);
  EXPECT_EQ(geometry.OuterX(), opener.m_x - 30);
  EXPECT_EQ(geometry.OuterY(), opener.m_y - 15);
  EXPECT_EQ(geometry.OuterWidth(), 200);
  EXPECT_EQ(geometry.OuterHeight(), 150);
}

TEST_F(SecondaryWindow, AMissingPageStillOpensAndASecondOpenReplacesTheFirst) {
  Start(R"(openWhenSignalled("first", "missing.htm", 10, 10, 300, 200, true, false, false);
           openWhenSignalled("second", "b.htm", 400, 10, 300, 200, true, false, false);)",
        {{"b.htm", LoadedPage("b.htm", R"(window.external.app_set_caption("Окно Б");)")}});
  m_program.Signal("first");
  ASSERT_EQ(m_program.Result("first"), "1 0");
  auto first = Secondaries(1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(Name(first[0]), "Dialog\n") << "an ordinary frame's caption until the page sets one";
  m_program.Signal("second");
  ASSERT_EQ(m_program.Result("second"), "1 1");
  auto second = Secondaries(1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(Name(second[0]), "Окно Б\n");
  EXPECT_EQ(MapState(first[0]), "") << "the first window is destroyed";
  EXPECT_EQ(Name(m_main), "Центр управления\n") << "the caption is the calling window's only";
}

TEST_F(SecondaryWindow, AppTerminateFromAModalPageEndsTheProgram) {
  Start(R"(openWhenSignalled("open", "modal.htm", 10, 20, 300, 200, false, false, false);)",
        {{"modal.htm", LoadedPage("modal.htm", R"(
waitFor("terminate", function () { window.external.app_terminate(); });)")}});
  m_program.Signal("open");
  ASSERT_EQ(m_program.Result("modal.htm"), "1");
  m_program.Signal("terminate");
  EXPECT_EQ(m_program.WaitForExit(), 0);
}

TEST_F(SecondaryWindow, ThreeNestedWindowsGoWithTheirOpener) {
  // Each page opens the next one as soon as it has loaded.
  auto nesting = [](const std::string& name, const std::string& next) {
    return LoadedPage(name, "setTimeout(function () { window.external.dialog_open(\"" + next +
                                "\", 40, 40, 300, 200, true, false, true); }, 0);");
  };
  Start(R"(openWhenSignalled("open", "one.htm", 10, 20, 300, 200, true, false, true);)",
        {{"one.htm", nesting("one.htm", "two.htm")},
         {"two.htm", nesting("two.htm", "three.htm")},
         {"three.htm", LoadedPage("three.htm")}});
  m_program.Signal("open");
  ASSERT_EQ(m_program.Result("three.htm"), "1");
  ASSERT_EQ(Secondaries(3).size(), 3u);
  ClickInto(m_main, 800, 550);
  EXPECT_EQ(Secondaries(0).size(), 0u);
}

// A modal window opened from a pop-up: a switch to another application closes the pop-up, and the
// modal window whose run waits inside the pop-up's call goes with it; the program runs on.
TEST_F(SecondaryWindow, ASwitchAwayClosesAPopUpWhileItsOwnModalWindowRuns) {
  Start(R"(openWhenSignalled("open", "popup.htm", 10, 20, 400, 300, true, false, true);
           waitFor("ping", function () { report("pong", 1); });)",
        {{"popup.htm", LoadedPage("popup.htm", R"(
openWhenSignalled("modal", "modal.htm", 20, 20, 300, 200, false, false, false);)")},
         {"modal.htm", LoadedPage("modal.htm")}});
  m_program.Signal("open");
  ASSERT_EQ(m_program.Result("open"), "1 1");
  m_program.Signal("modal");
  ASSERT_EQ(m_program.Result("modal.htm"), "1");
  ASSERT_EQ(Secondaries(2).size(), 2u);

  CChildOptions options;
  options.m_environment = {m_program.Display().Environment()};
  CRunningChild other({FindProgramOnPath("xmessage"), "another application"}, {}, options);
  ASSERT_FALSE(WaitForActiveWindowNamed(m_program.Display(), "xmessage").empty());
  EXPECT_EQ(Secondaries(0).size(), 0u);
  m_program.Signal("ping");
  EXPECT_EQ(m_program.Result("pong"), "1");
  EXPECT_TRUE(m_program.Running());
}

TEST_F(SecondaryWindow, ACopyStartedInASecondaryPageReportsItsProgressToTheMainPage) {
  WriteFileBytes(m_program.Folder() / "source.bin", std::string(1000, 'c'));
  Start(R"(
var seen = [];
function progress_onstart(a, b) { seen.push("start " + a + "," + b); }
function progress_onprogress(a, b) { seen.push("progress " + a + "," + b); }
function progress_onend(a, b) { seen.push("end " + a + "," + b); report("seen", seen.join("|")); }
openWhenSignalled("open", "copy.htm", 10, 20, 300, 200, true, false, true);)",
        {{"copy.htm", R"(<script>
function progress_onstart() { report("secondary-progress", "called"); }
var progress_onprogress = progress_onstart, progress_onend = progress_onstart;
window.onload = function () {
  report("copy.htm", 1);
  setTimeout(function () {
    report("copied", window.external.fs_copy(root + "source.bin", root + "copy.bin"));
  }, 0);
};
</script>)"}});
  m_program.Signal("open");
  EXPECT_EQ(m_program.Result("copied"), "1");
  // The start, progress with the count growing to the total, the end: all in the main page.
  const std::string seen = m_program.Result("seen");
  EXPECT_TRUE(seen.starts_with("start 0,0|progress 1000,")) << seen;
  EXPECT_TRUE(seen.ends_with("|progress 1000,1000|end 0,0")) << seen;
  EXPECT_FALSE(fs::exists(ResultFile("secondary-progress")));
  EXPECT_EQ(ReadFileBytes(m_program.Folder() / "copy.bin"), std::string(1000, 'c'));
}

}  // namespace
