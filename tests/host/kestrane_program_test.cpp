// The control center as users start it: the real kestrane in a program folder of its own, with
// test pages, on a display of the test's own under openbox.
#include "tests/host/kestrane_program.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <nlohmann/json.hpp>

#include "host/protocol/wire_format.h"
#include "platform/posix/unix_socket.h"
#include "tests/support/child_process.h"
#include "tests/support/test_http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The bridge as page script sees it: every entry is an expression's outcome, JSON-encoded.
constexpr const char* kTypesPage = R"(<script>
var x = window.external;
var results = {
  external: typeof x,
  upper: typeof x.FS_LIST,
  mixed: typeof x.Fs_List,
  misspelt: typeof x.fs_archive_read,
  members: Object.keys(x).length,
  callMissing: attempt(function () { return x.fs_archive_read("a", "b"); }),
  tooFew: attempt(function () { return x.fs_list(""); }),
  tooMany: attempt(function () { return x.fs_list("", 1, 2); }),
  mismatch: attempt(function () { return x.fs_list("", "abc"); }),
  coerced: attempt(function () { return x.fs_list("", "1"); }),
  invalid: attempt(function () { return x.get_orderNumber(1, 1, 1, "A"); }),
  empty: attempt(function () { return JSON.stringify(x.fs_read("empty.txt", "")); }),
  integer: typeof x.fs_file_exist(root),
  log: typeof x.fs_log("from the page"),
  caption: typeof x.app_set_caption("Проба"),
  cjk: x.fs_write(root + "cjk.txt", "a中文b"),
};
window.external = 5;
delete window.external;
x.fs_list = 5;
results.replaced = typeof window.external + " " + typeof window.external.fs_list;
report("types", JSON.stringify(results));
x.app_terminate();
</script>)";

TEST(KestraneProgram, PageScriptSeesTheBridgesTypesAndErrors) {
  // A program folder whose path a URI must escape.
  CKestraneProgram program("папка #1 %41 x");
  program.AddPage("content.htm", kTypesPage);
  WriteFileBytes(program.Folder() / "empty.txt", "");
  fs::create_directory(program.Folder() / "sub");
  program.Start();
  nlohmann::json results = nlohmann::json::parse(program.Result("types"));
  const nlohmann::json expected = {
      {"external", "object"},
      {"upper", "function"},
      {"mixed", "function"},
      {"misspelt", "undefined"},
      {"members", 27},
      {"callMissing", "throws TypeError"},
      {"tooFew", "throws DISP_E_PARAMNOTOPTIONAL"},
      {"tooMany", "throws DISP_E_BADPARAMCOUNT"},
      {"mismatch", "throws DISP_E_TYPEMISMATCH"},
      {"coerced", "Log\ninterface\nkestrane-webext\nsub\n"},
      {"invalid", "throws E_INVALIDARG"},
      {"empty", "\"\""},
      {"integer", "number"},
      {"log", "undefined"},
      {"caption", "undefined"},
      {"cjk", 4},
      {"replaced", "object function"},
  };
  EXPECT_EQ(results, expected) << results.dump(1);
  EXPECT_EQ(ReadFileBytes(program.Folder() / "cjk.txt"), "a??b");
  EXPECT_EQ(program.WaitForExit(), 0) << "app_terminate ends the program normally";
}

// Script strings reach the bridge whole: a lone surrogate is a character windows-1251 lacks
// ("?"), a zero character inside a path fails the call, one inside text ends the text.
constexpr const char* kOddStringsPage = R"(<script>
var x = window.external;
var results = {
  lone: x.fs_write(root + "s.txt", "ab\uD800cdef"),
  lowAtEnd: x.fs_write(root + "e.txt", "ab\uDC00"),
  pair: x.fs_write(root + "p.txt", "a\uD83D\uDE00b"),
  del: x.fs_del(root + "data\uDC00.bak"),
  zeroInPath: x.fs_write(root + "w.txt\0.jpg", "z"),
  zeroInText: x.fs_write(root + "t.txt", "ab\0cd"),
};
report("odd", JSON.stringify(results));
x.app_terminate();
</script>)";

TEST(KestraneProgram, LoneSurrogatesAndZeroCharactersNeverCutAPath) {
  CKestraneProgram program;
  program.AddPage("content.htm", kOddStringsPage);
  WriteFileBytes(program.Folder() / "data", "keep");
  WriteFileBytes(program.Folder() / "w.txt", "old");
  program.Start();
  nlohmann::json results = nlohmann::json::parse(program.Result("odd"));
  const nlohmann::json expected = {{"lone", 7}, {"lowAtEnd", 3},   {"pair", 3},
                                   {"del", 0},  {"zeroInPath", 0}, {"zeroInText", 2}};
  EXPECT_EQ(results, expected) << results.dump(1);
  EXPECT_EQ(ReadFileBytes(program.Folder() / "s.txt"), "ab?cdef");
  EXPECT_EQ(ReadFileBytes(program.Folder() / "e.txt"), "ab?");
  EXPECT_EQ(ReadFileBytes(program.Folder() / "p.txt"), "a?b");
  EXPECT_EQ(ReadFileBytes(program.Folder() / "data"), "keep");
  EXPECT_EQ(ReadFileBytes(program.Folder() / "w.txt"), "old");
  EXPECT_EQ(ReadFileBytes(program.Folder() / "t.txt"), "ab");
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(KestraneProgram, ARequestToEndFromOutsideEndsItAsAppTerminateDoes) {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    CKestraneProgram program;
    program.AddPage("content.htm", "<script>report('ready', 1);</script>");
    program.Start();
    ASSERT_EQ(program.Result("ready"), "1");
    const fs::path socketFolder = program.SocketPath().parent_path();
    ASSERT_TRUE(fs::is_directory(socketFolder));
    ASSERT_EQ(kill(program.Pid(), signalNumber), 0);
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(socketFolder));
  }
}

// A field of /proc/<pid>/status in KiB ("VmHWM", "VmRSS", "VmSize"); 0 when it cannot be read.
std::uint64_t StatusKiB(pid_t pid, const std::string& field) {
  const std::string status = ReadFileBytes("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find(field + ":");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + field.size() + 1));
}

// Calls the bridge cannot serve as asked end that call only: the page's bridge serves on.
constexpr const char* kRefusedCallsPage = R"(<script>
var x = window.external;
report("ready", 1);
waitFor("capped", function () {
  var results = {
    args1025: attempt(function () { return x.fs_setRoot.apply(x, new Array(1025).fill("")); }),
    args100000: attempt(function () { return x.fs_del.apply(x, new Array(100000).fill("")); }),
    tooLong: attempt(function () { return x.fs_write(root + "huge.txt", "a".repeat(400e6)); }),
    after: x.fs_file_exist(root),
  };
  report("results", JSON.stringify(results));
  x.app_terminate();
});
</script>)";

TEST(KestraneProgram, ArgumentsItCannotTakeFailTheCallAndTheBridgeServesOn) {
  CKestraneProgram program;
  program.AddPage("content.htm", kRefusedCallsPage);
  program.Start();
  ASSERT_EQ(program.Result("ready"), "1");
  // Room for the 400 MB string's frame, not for a second copy of it.
  const std::uint64_t capBytes =
      (StatusKiB(program.Pid(), "VmSize") << 10) + (std::uint64_t{600} << 20);
  const rlimit cap{capBytes, capBytes};
  ASSERT_EQ(prlimit(program.Pid(), RLIMIT_AS, &cap, nullptr), 0);
  program.Signal("capped");
  nlohmann::json results = nlohmann::json::parse(program.Result("results"));
  const nlohmann::json expected = {
      {"args1025", "throws DISP_E_BADPARAMCOUNT"},
      {"args100000", "throws DISP_E_BADPARAMCOUNT"},
      {"tooLong", "throws E_OUTOFMEMORY"},
      {"after", 1},
  };
  EXPECT_EQ(results, expected) << results.dump(1);
  EXPECT_FALSE(fs::exists(program.Folder() / "huge.txt"));
  EXPECT_EQ(program.WaitForExit(), 0);
}

// A long string argument is held at most twice at a time in kestrane (the frame, then its
// converted form), and given back once the call has returned.
constexpr const char* kLongWritePage = R"(<script>
var x = window.external;
var text = "a".repeat(200e6);
report("ready", 1);
waitFor("write", function () {
  report("written", x.fs_write(root + "long.txt", text));
});
</script>)";

TEST(KestraneProgram, ALongStringArgumentIsHeldAtMostTwice) {
  CKestraneProgram program;
  program.AddPage("content.htm", kLongWritePage);
  program.Start();
  ASSERT_EQ(program.Result("ready"), "1");
  const std::uint64_t before = StatusKiB(program.Pid(), "VmRSS");
  program.Signal("write");
  ASSERT_EQ(program.Result("written"), "200000000");
  const std::uint64_t peak = StatusKiB(program.Pid(), "VmHWM");
  const std::uint64_t after = StatusKiB(program.Pid(), "VmRSS");
  const std::uint64_t payloadKiB = 200000000 / 1024;
  std::cout << "before " << before / 1024 << " MiB, peak " << peak / 1024 << " MiB, after "
            << after / 1024 << " MiB\n";
  EXPECT_LE(peak - before, payloadKiB * 2 + (std::uint64_t{40} << 10));
  EXPECT_LE(after, before + (std::uint64_t{40} << 10));
  EXPECT_EQ(fs::file_size(program.Folder() / "long.txt"), 200000000u);
}

// Records every progress call with its arguments, and where fs_copy returned.
constexpr const char* kProgressPage = R"(<script>
var seen = [];
function progress_onstart(a, b) { seen.push("start " + a + "," + b); }
function progress_onprogress(a, b) { seen.push("progress " + a + "," + b); }
function progress_onend(a, b) {
  // A handler may call the bridge itself.
  seen.push("end " + a + "," + b + " exists " + window.external.fs_file_exist(root + "copy.bin"));
  setTimeout(copyMissing, 0);
}
function progress_onerror() {
  seen.push("error " + arguments.length);
  report("progress", JSON.stringify(seen));
}
function copyMissing() {
  seen.push("returned " + window.external.fs_copy(root + "missing.bin", root + "none.bin"));
}
seen.push("returned " + window.external.fs_copy(root + "source.bin", root + "copy.bin"));
</script>)";

TEST(KestraneProgram, CopyProgressReachesThePageInOrder) {
  CKestraneProgram program;
  program.AddPage("content.htm", kProgressPage);
  const std::string source(1000, 'c');
  WriteFileBytes(program.Folder() / "source.bin", source);
  program.Start();
  nlohmann::json seen = nlohmann::json::parse(program.Result("progress"));
  ASSERT_GE(seen.size(), 6u) << seen.dump();
  // While fs_copy is pending: the start, then progress with the total first and the count
  // growing to it. After it has returned 1: the end.
  EXPECT_EQ(seen[0], "start 0,0");
  std::size_t at = 1;
  int copied = -1;
  for (; at < seen.size() && seen[at].get<std::string>().starts_with("progress "); ++at) {
    int total = 0, count = 0;
    ASSERT_EQ(std::sscanf(seen[at].get<std::string>().c_str(), "progress %d,%d", &total, &count),
              2);
    EXPECT_EQ(total, 1000);
    EXPECT_GE(count, copied);
    copied = count;
  }
  EXPECT_EQ(copied, 1000);
  const std::vector<std::string> rest(seen.begin() + at, seen.end());
  // The missing source: fs_copy returns 0 first, then the start and the error arrive.
  const std::vector<std::string> expected = {"returned 1", "end 0,0 exists 1", "returned 0",
                                             "start 0,0", "error 0"};
  EXPECT_EQ(rest, expected);
  EXPECT_EQ(ReadFileBytes(program.Folder() / "copy.bin"), source);
}

TEST(KestraneProgram, APageWithoutHandlersOrWithANumberForOneCopiesAsUsual) {
  struct Case {
    const char* m_what;
    const char* m_globals;
  };
  const Case kCases[] = {
      {"no handlers", ""},
      {"a number where a handler belongs", "var progress_onprogress = 5; var progress_onend = 7;"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    CKestraneProgram program;
    program.AddPage("content.htm", std::string("<script>") + c.m_globals + R"(
var first = window.external.fs_copy(root + "source.bin", root + "copy.bin");
setTimeout(function () {
  var second = window.external.fs_copy(root + "missing.bin", root + "none.bin");
  setTimeout(function () {
    report("copies", first + " " + second);
    window.external.app_terminate();
  }, 50);
}, 50);
</script>)");
    WriteFileBytes(program.Folder() / "source.bin", std::string(5000, 's'));
    program.Start();
    EXPECT_EQ(program.Result("copies"), "1 0");
    EXPECT_EQ(ReadFileBytes(program.Folder() / "copy.bin"), std::string(5000, 's'));
    EXPECT_EQ(program.WaitForExit(), 0);
  }
}

TEST(KestraneProgram, WithoutContentHtmItLogsOnceAndKeepsABlankWindowOpen) {
  CKestraneProgram program;
  program.Start();
  std::string id = program.WindowId();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(program.Display().Run({"xdotool", "getwindowname", id}), "Центр управления\n");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(program.Folder() / "Log"); }));
  std::string log;
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& entry : fs::directory_iterator(program.Folder() / "Log")) {
      log = ReadFileBytes(entry.path());
    }
    return !log.empty();
  }));
  // "hh:mm:ss", a tab, the text in windows-1251, CR LF.
  EXPECT_EQ(log.substr(8), "\tcontent.htm \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\r\n");
  EXPECT_TRUE(program.Running());
  // Alt+F4 closes it like the close box; the program ends normally.
  program.Display().Run({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(KestraneProgram, SetsTheCallersCaptionAndEndsOnDialogCloseFromTheMainPage) {
  CKestraneProgram program;
  program.AddPage("content.htm", R"(<script>
window.external.app_set_caption("Новый заголовок");
report("set", 1);
waitFor("empty", function () {
  window.external.app_set_caption("");
  report("emptied", 1);
  waitFor("close", function () { window.external.dialog_close(); });
});
</script>)");
  program.Start();
  ASSERT_EQ(program.Result("set"), "1");
  std::string id = program.WindowId();
  EXPECT_EQ(program.Display().Run({"xdotool", "getwindowname", id}), "Новый заголовок\n");
  program.Signal("empty");
  ASSERT_EQ(program.Result("emptied"), "1");
  EXPECT_EQ(program.Display().Run({"xdotool", "getwindowname", id}), "\n");
  program.Signal("close");
  EXPECT_EQ(program.WaitForExit(), 0);
}

// Reports every key that reaches the page, and a right-click.
constexpr const char* kInputPage = R"(<input id="field">
<script>
var keys = [];
document.addEventListener("keydown", function (e) {
  keys.push(e.key);
  report("keys", keys.join(","));
});
document.addEventListener("contextmenu", function () { report("contextmenu", 1); });
window.addEventListener("resize", function () {
  report("size", window.innerWidth + "x" + window.innerHeight);
});
document.getElementById("field").focus();
report("size", window.innerWidth + "x" + window.innerHeight);
</script>)";

class KestraneWindow : public testing::Test {
 protected:
  void SetUp() override {
    m_program.AddPage("content.htm", kInputPage);
    m_program.Start();
    ASSERT_FALSE(m_program.Result("size").empty());
    m_id = m_program.WindowId();
    ASSERT_FALSE(m_id.empty());
    // Under openbox a click gives the window the focus, as it does for users; keys then come
    // from the keyboard (a key sent to a window directly is marked synthetic and ignored).
    X({"xdotool", "mousemove", "--window", m_id, "200", "200", "click", "1"});
  }
  std::string X(const std::vector<std::string>& argv) { return m_program.Display().Run(argv); }
  // The keys the page has seen, once they are `expected` (or after the time-out).
  std::string KeysOnceThey(const std::string& expected) {
    std::string keys;
    WaitFor(
        [&] {
          keys = ReadFileBytes(m_program.Folder() / "result-keys");
          return keys == expected;
        },
        10s);
    return keys;
  }
  // Every visible window on the display: a context menu would be one more.
  std::size_t VisibleWindows() {
    std::string list = X({"xdotool", "search", "--onlyvisible", "--class", "."});
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n'));
  }
  // The frame's extents around the client area: left, right, top, bottom.
  std::vector<int> FrameExtents() {
    std::string text = X({"xprop", "-id", m_id, "_NET_FRAME_EXTENTS"});
    std::vector<int> extents(4, 0);
    std::sscanf(text.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d, %d", &extents[0],
                &extents[1], &extents[2], &extents[3]);
    return extents;
  }

  CKestraneProgram m_program;
  std::string m_id;
};

TEST_F(KestraneWindow, EscapeAndEnterReachThePageAndNeverCloseTheWindow) {
  X({"xdotool", "key", "Escape", "Return", "x"});
  EXPECT_EQ(KeysOnceThey("Escape,Enter,x"), "Escape,Enter,x");
  EXPECT_TRUE(m_program.Running());
  X({"xdotool", "key", "Escape"});
  EXPECT_EQ(KeysOnceThey("Escape,Enter,x,Escape"), "Escape,Enter,x,Escape");
  EXPECT_TRUE(m_program.Running());
}

TEST_F(KestraneWindow, ARightClickShowsNoMenu) {
  const std::size_t before = VisibleWindows();
  X({"xdotool", "mousemove", "--window", m_id, "300", "300", "click", "3"});
  ASSERT_EQ(m_program.Result("contextmenu"), "1");
  // A key after the click has come through the same way a menu would have been asked for.
  X({"xdotool", "key", "y"});
  EXPECT_EQ(KeysOnceThey("y"), "y");
  EXPECT_EQ(VisibleWindows(), before);
}

TEST_F(KestraneWindow, OpensAtTheTopLeftWithItsClientSizeAndHoldsItsMinimumSize) {
  EXPECT_EQ(ReadFileBytes(m_program.Folder() / "result-size"), "980x637");
  std::vector<int> frame = FrameExtents();
  // The frame's top-left is the screen's: the client area starts just inside the frame.
  std::string geometry = X({"xwininfo", "-id", m_id});
  EXPECT_NE(geometry.find("Absolute upper-left X:  " + std::to_string(frame[0]) + "\n"),
            std::string::npos)
      << geometry;
  EXPECT_NE(geometry.find("Absolute upper-left Y:  " + std::to_string(frame[2]) + "\n"),
            std::string::npos)
      << geometry;

  X({"xdotool", "windowsize", m_id, "400", "300"});
  std::string size;
  WaitFor(
      [&] {
        size = ReadFileBytes(m_program.Folder() / "result-size");
        return size != "980x637";
      },
      10s);
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &width, &height), 2) << size;
  EXPECT_EQ(width + frame[0] + frame[1], 900) << size;
  EXPECT_EQ(height + frame[2] + frame[3], 600) << size;
}

// A remote page that tells the test server what it sees of window.external.
constexpr const char* kRemotePage = R"(<!DOCTYPE html><html><body><script>
new Image().src = "/status/200?external=" + typeof window.external;
</script></body></html>)";

// Back from a remote page, the local page is loaded afresh rather than restored from a cache
// of pages: a restored one would keep its bridge but lose its progress callbacks. Its first
// calls (the harness's fs_setRoot among them) come before the view has heard of the way back,
// and must not be refused for the remote address the view still shows.
TEST(KestraneProgram, BackFromARemotePageTheLocalPageGetsItsProgressCallbacks) {
  CTestHttpServer server;
  server.AddFile("back.html", "<script>history.back();</script>");
  CKestraneProgram program;
  program.AddPage("content.htm", R"(<script>
var seen = [];
function progress_onstart() { seen.push("start"); }
function progress_onend() {
  seen.push("end");
  report("seen", JSON.stringify(seen));
}
window.addEventListener("pageshow", function (event) {
  if (!sessionStorage.getItem("away")) {
    sessionStorage.setItem("away", "1");
    setTimeout(function () { location.href = ")" +
                                     server.Url("/files/back.html?type=text/html") + R"("; }, 0);
    return;
  }
  seen.push("persisted " + event.persisted);
  seen.push("copied " + window.external.fs_copy(root + "source.bin", root + "copy.bin"));
});
</script>)");
  WriteFileBytes(program.Folder() / "source.bin", "data");
  program.Start();
  EXPECT_EQ(program.Result("seen"), R"(["persisted false","start","copied 1","end"])");
}

// A remote page reached from a local one tries to save files: an attachment in a frame and a
// link with the download attribute. Nothing is written, in the home folder or elsewhere.
TEST(KestraneProgram, NoPageCanDownloadAFile) {
  CTestHttpServer server;
  server.AddFile("payload.bin", "payload");
  server.AddFile("drop.html",
                 "<iframe src='/files/payload.bin?disposition=attachment%3B%20"
                 "filename%3Dframe.bin'></iframe><a id=a download='link.bin' "
                 "href='/files/payload.bin?type=text/plain'>x</a>"
                 "<script>document.getElementById('a').click();</script>");
  CTempFolder home;
  CKestraneProgram program;
  program.AddPage("content.htm", "<script>location.href = '" +
                                     server.Url("/files/drop.html?type=text/html") + "';</script>");
  program.Start({"HOME=" + home.Path().string(), "XDG_DOWNLOAD_DIR=" + home.Path().string()});
  // The attachment was asked of the server, so the page got that far (the link's download
  // may be refused before its request goes out) ...
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& request : server.Requests()) {
      if (request["target"].get<std::string>().starts_with("/files/payload.bin?disposition")) {
        return true;
      }
    }
    return false;
  }));
  // ... and a saved one would appear within moments.
  std::string written;
  EXPECT_FALSE(WaitFor(
      [&] {
        for (const auto& entry : fs::recursive_directory_iterator(home.Path())) {
          if (entry.is_regular_file() && ReadFileBytes(entry.path()) == "payload") {
            written = entry.path().string();
          }
        }
        return !written.empty();
      },
      3s))
      << written;
  EXPECT_TRUE(program.Running());
}

TEST(KestraneProgram, ARemotePageNeverGetsTheBridge) {
  struct Case {
    const char* m_what;
    std::string m_script;
  };
  CTestHttpServer server;
  server.AddFile("remote.html", kRemotePage);
  const std::string page = server.Url("/files/remote.html?type=text/html");
  const Case kCases[] = {
      {"a link", "var a = document.createElement('a'); a.href = '" + page +
                     "'; document.body.appendChild(a); a.click();"},
      {"a redirect", "location.href = '" +
                         server.Url("/redirect/302?to=/files/remote.html%3Ftype%3Dtext/html") +
                         "';"},
  };
  std::size_t seen = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    CKestraneProgram program;
    program.AddPage("content.htm", "<script>" + c.m_script + "</script>");
    program.Start();
    std::string target;
    ASSERT_TRUE(WaitFor([&] {
      auto requests = server.Requests();
      for (std::size_t i = seen; i < requests.size(); ++i) {
        if (requests[i]["target"].get<std::string>().starts_with("/status/200")) {
          target = requests[i]["target"];
          seen = i + 1;
        }
      }
      return !target.empty();
    }));
    EXPECT_EQ(target, "/status/200?external=undefined");
  }
}

TEST(KestraneProgram, ForeignConnectionsToTheSocketAreDroppedAndThePageGoesOn) {
  CKestraneProgram program;
  program.AddPage("content.htm", R"(<script>
report("ready", 1);
waitFor("go", function () { report("alive", window.external.fs_file_exist(root)); });
</script>)");
  program.Start();
  ASSERT_EQ(program.Result("ready"), "1");
  const std::string socketPath = program.SocketPath().string();
  ASSERT_FALSE(socketPath.empty());
  for (const std::string& bytes :
       {std::string("GET / HTTP/1.0\r\n\r\n"), EncodeFrame(CHelloFrame{"not the token", 1}),
        std::string("\xff\xff\xff\xff", 4)}) {
    auto foreign = platform::ConnectToUnixSocket(socketPath);
    ASSERT_TRUE(foreign);
    ASSERT_TRUE(platform::SendAll(*foreign, bytes, 1000));
    std::string ignored;
    EXPECT_TRUE(WaitFor([&] {
      return platform::ReceiveAvailable(*foreign, ignored, 4096) == platform::ReceiveStatus::Closed;
    }));
    EXPECT_TRUE(ignored.empty()) << "nothing is told to a peer without the token";
  }
  program.Signal("go");
  EXPECT_EQ(program.Result("alive"), "1");
}

TEST(KestraneProgram, F12OpensTheWebInspectorOnlyWhenAskedFor) {
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "KESTRANE_INSPECTOR=1" : "no inspector");
    CKestraneProgram program;
    program.AddPage("content.htm", R"(<script>
document.addEventListener("keydown", function (e) { report("key", e.key); });
window.addEventListener("resize", function () { report("height", window.innerHeight); });
report("ready", 1);
</script>)");
    program.Start(asked ? std::vector<std::string>{"KESTRANE_INSPECTOR=1"}
                        : std::vector<std::string>{});
    ASSERT_EQ(program.Result("ready"), "1");
    std::string id = program.WindowId();
    const CPrivateDisplay& display = program.Display();
    display.Run({"xdotool", "mousemove", "--window", id, "200", "200", "click", "1"});
    display.Run({"xdotool", "key", "F12"});
    if (asked) {
      // The inspector docks below the page, which gets lower; the key stays the inspector's.
      std::string height = program.Result("height");
      ASSERT_FALSE(height.empty());
      EXPECT_GT(std::stoi(height), 0);
      EXPECT_LT(std::stoi(height), 637);
      EXPECT_FALSE(fs::exists(program.Folder() / "result-key"));
    } else {
      // Without the variable F12 is an ordinary key of the page.
      EXPECT_EQ(program.Result("key"), "F12");
      EXPECT_FALSE(fs::exists(program.Folder() / "result-height"));
    }
  }
}

TEST(KestraneProgram, NeedsADisplay) {
  CKestraneProgram program;
  CChildResult result =
      RunChild({"/bin/sh", "-c", "unset DISPLAY WAYLAND_DISPLAY; exec \"$0\" 2>&1",
                (program.Folder() / "kestrane").string()},
               "");
  EXPECT_NE(result.m_exitStatus, 0);
  EXPECT_EQ(std::count(result.m_output.begin(), result.m_output.end(), '\n'), 1) << result.m_output;
  EXPECT_NE(result.m_output.find("display"), std::string::npos) << result.m_output;
}

}  // namespace
