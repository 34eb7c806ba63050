// Re-entrant use of a live page for a while: nested bridge calls from progress callbacks and
// timers, clicks and keys while calls are pending, reloads and a modal window that closes itself
// while copies are pending, calls from unload handlers, and at the end the main window closed
// while a copy is pending. Every call must get its own reply exactly once, and kestrane must
// neither crash nor hang.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/host/kestrane_program.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kSourceSize = std::uintmax_t{40} << 20;

// The counters live in a file, so that they outlive the reloads. A reload or a modal window is
// started from a progress callback, that is while fs_copy is pending.
const char* const kStressPage = R"(
<button id="go" style="position:fixed;left:0;top:0;width:400px;height:300px">go</button>
<script>
var state = {};
if (window.external.fs_file_exist(root + "state")) {
  state = JSON.parse(window.external.fs_read("state", ""));
}
["loads", "copies", "checks", "clicks", "keys", "dialogs"].forEach(function (k) {
  state[k] = state[k] || 0;
});
// "a>b": times a handler of kind b ran while a call started from a handler of kind a was
// pending. A handler can only start inside another one's pending call.
state.inside = state.inside || {};
var startedFrom = null;
function handler(kind, body) {
  return function () {
    if (startedFrom !== null) {
      var key = startedFrom + ">" + kind;
      state.inside[key] = (state.inside[key] || 0) + 1;
    }
    var outer = startedFrom;
    startedFrom = outer === null ? kind : outer;
    try { body(); } finally { startedFrom = outer; }
  };
}
state.loads++;
var seq = 0, copying = false, stopped = false, progressCount = 0, dialogDepth = 0;
var stamp = state.loads + "-" + Math.random();
function save() { window.external.fs_write(root + "state", JSON.stringify(state)); }
// A round trip whose answers are known: a reply given to another call, lost or given twice
// shows here (or hangs the page). Each check has a file of its own: checks nest (a timer runs
// inside a check's pending call), and under load scores of them can run between one check's
// write and its read.
function check() {
  var token = stamp + "-" + (++seq);
  var name = "echo-" + token;
  var written = window.external.fs_write(root + name, token);
  if (written !== token.length) report("error", "fs_write gave " + written + " for " + token);
  var back = window.external.fs_read(name, "");
  if (back !== token) report("error", "expected " + token + " got " + back);
  window.external.fs_del(root + name);
  state.checks++;
}
function copy() {
  if (copying || stopped) return;
  copying = true;
  progressCount = 0;
  try {
    var copied = window.external.fs_copy(root + "source.bin", root + "copy.bin");
    if (copied !== 1) report("error", "fs_copy gave " + copied);
  } catch (e) {
    // Only a reload while the copy was pending ends it with an exception.
    if (e.name !== "E_ABORT") report("error", "fs_copy threw " + e.name);
    return;
  }
  state.copies++;
  copying = false;
  save();
}
// The window's copy sends its progress here too: a second window opened from it replaces the
// first while the first one's copy is pending.
// Not once stopped: each window's copy reports to this page, whose callbacks would open the next
// window above the pending calls, and a call below them cannot return while one above is pending.
function openDialog() {
  if (dialogDepth === 2 || stopped) return;
  ++dialogDepth;
  state.dialogs++;
  var opened = window.external.dialog_open("dialog.htm", 40, 40, 300, 200, false, false, false);
  if (opened !== 1) report("error", "dialog_open gave " + opened);
  --dialogDepth;
}
function progress_onprogress(total, done) {
  ++progressCount;
  check();
  // Not in a copy that opens windows: a reload asked for just before a modal window opens was
  // seen to be dropped now and then (the page stays, nothing hangs).
  if (progressCount === 3 && state.copies >= 4 * state.loads && state.copies % 3 !== 1) {
    setTimeout(function () { location.reload(); }, 0);
  }
  if (progressCount % 8 === 5 && state.copies % 3 === 1) {
    setTimeout(openDialog, 0);
  }
  // The callback takes a while, so that timers and input fall inside it too.
  var until = Date.now() + 3;
  while (Date.now() < until) {}
}
// Unload handlers call the bridge while WebKit tears the document down.
addEventListener("unload", function () {
  // Long enough to wait past the first millisecond, whose wait is on the socket anyway.
  window.external.fs_copy(root + "source.bin", root + "unload-copy.bin");
  window.external.fs_write(root + "unloaded-" + state.loads, String(state.checks));
});
document.getElementById("go").onclick = handler("click", function () {
  state.clicks++; check(); copy();
});
document.onkeydown = handler("key", function () { state.keys++; check(); });
setInterval(handler("timer", check), 7);
setInterval(handler("timer", copy), 50);
waitFor("stop", function () {
  stopped = true;
  var timer = setInterval(function () {
    if (!copying) {
      clearInterval(timer);
      save();
      report("final", JSON.stringify(state));
      waitFor("close", function () {
        // Once no modal window is up (while one is, the main window refuses to close), the test
        // closes the window while this copy is pending.
        window.progress_onprogress = function () { report("closing", 1); };
        var ready = setInterval(function () {
          if (dialogDepth === 0) {
            clearInterval(ready);
            window.external.fs_copy(root + "source.bin", root + "last-copy.bin");
          }
        }, 20);
      });
    }
  }, 20);
});
</script>)";

// A modal window that closes itself from a timer while its own copy is pending. Its copy's
// progress goes to the main window's page, whose callbacks then run inside the opener's pending
// dialog_open.
const char* const kDialogPage = R"(
<script>
var ticks = 0;
setInterval(function () {
  window.external.fs_file_exist(root + "source.bin");
  if (++ticks === 5) window.external.dialog_close();
}, 10);
setTimeout(function () {
  window.external.fs_copy(root + "source.bin", root + "dialog-copy.bin");
}, 0);
</script>)";

// The main window by its caption: the program's first visible window may be another one of
// its own, and modal windows come and go.
std::string MainWindowId(const CPrivateDisplay& display) {
  std::string id;
  WaitFor([&] {
    std::string found =
        display.Run({"xdotool", "search", "--onlyvisible", "--name", "^Центр управления$"});
    id = found.substr(0, found.find('\n'));
    return !id.empty();
  });
  return id;
}

void RunStress(std::chrono::seconds duration) {
  CKestraneProgram program;
  program.AddPage("content.htm", kStressPage);
  program.AddPage("dialog.htm", kDialogPage);
  { std::ofstream source(program.Folder() / "source.bin", std::ios::binary); }
  fs::resize_file(program.Folder() / "source.bin", kSourceSize);
  program.Start();
  ASSERT_FALSE(program.WindowId().empty());
  const std::string id = MainWindowId(program.Display());
  ASSERT_FALSE(id.empty());
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end && program.Running()) {
    program.Display().Run(
        {"xdotool", "mousemove", "--window", id, "100", "100", "click", "1", "key", "a", "b"});
  }
  ASSERT_TRUE(program.Running());
  program.Signal("stop");
  const std::string final = program.Result("final");
  const fs::path error = program.Folder() / "result-error";
  ASSERT_FALSE(final.empty()) << (fs::exists(error) ? ReadFileBytes(error) : "");
  EXPECT_FALSE(fs::exists(error)) << ReadFileBytes(error);
  auto state = nlohmann::json::parse(final);
  std::cout << "STATE " << final << std::endl;
  const int loads = state["loads"].get<int>();
  EXPECT_GE(loads, 2) << final;
  EXPECT_GE(state["copies"].get<int>(), 4) << final;
  EXPECT_GE(state["dialogs"].get<int>(), 1) << final;
  EXPECT_GT(state["clicks"].get<int>(), 0) << final;
  EXPECT_GT(state["keys"].get<int>(), 0) << final;
  EXPECT_GT(state["checks"].get<int>(), 100) << final;
  // Input of the kind that started a call waits for its end; the other kinds run inside it, so
  // a call started from a timer lets clicks through (the pattern the README gives).
  auto inside = [&](const char* key) { return state["inside"].value(key, 0); };
  EXPECT_EQ(inside("click>click"), 0) << final;
  EXPECT_EQ(inside("key>key"), 0) << final;
  EXPECT_EQ(inside("timer>timer"), 0) << final;
  EXPECT_GT(inside("timer>click"), 0) << final;
  EXPECT_EQ(fs::file_size(program.Folder() / "copy.bin"), kSourceSize);
  // Every document that was left ran its unload handler's call.
  for (int load = 1; load < loads; ++load) {
    EXPECT_TRUE(fs::exists(program.Folder() / ("unloaded-" + std::to_string(load)))) << load;
  }

  program.Signal("close");
  ASSERT_EQ(program.Result("closing"), "1");
  program.Display().Run({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
  EXPECT_EQ(program.WaitForExit(), 0)
      << program.Display().Run({"xdotool", "search", "--onlyvisible", "--name", "."});
}

}  // namespace

// A short run for the suite: long enough that, beside the suite's other windows on two cores,
// the page reloads, copies and sees every kind of input the checks count.
TEST(LivePageStress, NestedCallsInputReloadsAndWindowsKeepEveryReply) {
  RunStress(std::chrono::seconds(25));
}

// The long run (label stress, left out of the default suite).
TEST(LivePageStress, AMinuteOfNestedCallsInputReloadsAndWindowsKeepsEveryReply) {
  RunStress(std::chrono::seconds(65));
}
