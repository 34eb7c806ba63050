// A minute of re-entrant use of a live page: nested bridge calls from progress callbacks and
// timers, clicks and keys while calls are pending, reloads and modal windows closed while a copy
// is pending. Every call must get its own reply exactly once, and kestrane must neither crash nor
// hang.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <iostream>
#include <string>

#include "tests/host/kestrane_program.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kSourceSize = std::uintmax_t{40} << 20;

// Counters live in a file: they outlive the reloads.
const char* const kStressPage = R"(
<button id="go" style="position:fixed;left:0;top:0;width:400px;height:300px">go</button>
<script>
var state = {};
if (window.external.fs_file_exist(root + "state")) {
  state = JSON.parse(window.external.fs_read(root + "state", ""));
}
["loads", "copies", "aborted", "checks", "clicks", "keys", "dialogs"].forEach(function (k) {
  state[k] = state[k] || 0;
});
state.loads++;
report("alive" + state.loads, 1);
var openDialogs = false;
var seq = 0, copying = false, stopped = false, progressCount = 0;
var stamp = state.loads + "-" + Math.random();
function save() { window.external.fs_write(root + "state", JSON.stringify(state)); }
// A nested round trip whose answer is known: a reply given to the wrong call shows here.
function check() {
  var token = stamp + "-" + (++seq);
  var name = root + "echo-" + (seq % 64);
  window.external.fs_write(name, token);
  var back = window.external.fs_read(name, "");
  if (back !== token) report("error", "expected " + token + " got " + back);
  state.checks++;
}
function copy() {
  if (copying || stopped) return;
  copying = true;
  progressCount = 0;
  try {
    var copied = window.external.fs_copy(root + "source.bin", root + "copy.bin");
    if (copied !== 1) report("error", "fs_copy gave " + copied);
    state.copies++;
  } catch (e) {
    // Only a reload while the copy was pending ends it with an exception.
    if (e.name !== "E_ABORT") report("error", "fs_copy threw " + e.name);
    return;
  }
  copying = false;
  save();
}
function progress_onprogress(total, done) {
  ++progressCount;
  check();
  if (progressCount === 3 && state.copies >= 5 * state.loads) {
    setTimeout(function () { location.reload(); }, 0);
  }
  if (openDialogs && progressCount === 5 && state.copies % 7 === 3) {
    setTimeout(function () {
      state.dialogs++;
      window.external.dialog_open("dialog.htm", 40, 40, 300, 200, false, false, false);
    }, 0);
  }
  var until = Date.now() + 3;
  while (Date.now() < until) {}
}
document.getElementById("go").onclick = function () { state.clicks++; check(); copy(); };
document.onkeydown = function () { state.keys++; check(); };
setInterval(check, 7);
setInterval(copy, 50);
waitFor("stop", function () {
  stopped = true;
  var timer = setInterval(function () {
    if (!copying) {
      clearInterval(timer);
      save();
      report("final", JSON.stringify(state));
    }
  }, 20);
});
</script>)";

// A modal window that closes itself while its own copy is pending.
const char* const kDialogPage = R"(
<script>
var progressCount = 0;
function progress_onprogress() {
  if (++progressCount === 3) window.external.dialog_close();
}
setTimeout(function () {
  attempt(function () {
    return window.external.fs_copy(root + "source.bin", root + "dialog-copy.bin");
  });
}, 0);
</script>)";

}  // namespace

TEST(LivePageStress, AMinuteOfNestedCallsInputReloadsAndWindowsKeepsEveryReply) {
  CKestraneProgram program;
  program.AddPage("content.htm", kStressPage);
  program.AddPage("dialog.htm", kDialogPage);
  {
    std::ofstream source(program.Folder() / "source.bin", std::ios::binary);
  }
  fs::resize_file(program.Folder() / "source.bin", kSourceSize);
  program.Start();
  const std::string id = program.WindowId();
  ASSERT_FALSE(id.empty());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::getenv("STRESS_S") ? std::atoi(std::getenv("STRESS_S")) : 60);
  while (std::chrono::steady_clock::now() < end && program.Running()) {
    program.Display().Run(
        {"xdotool", "mousemove", "--window", id, "100", "100", "click", "1", "key", "a", "b"});
  }
  ASSERT_TRUE(program.Running());
  program.Signal("stop");
  const std::string final = program.Result("final");
  for (auto& e : fs::recursive_directory_iterator(program.Folder())) if (e.is_regular_file()) std::cerr << e.path() << " " << fs::file_size(e.path()) << "\n";
  ASSERT_FALSE(final.empty()) << ReadFileBytes(program.Folder() / "state") << " " << (fs::exists(program.Folder() / "result-error") ? ReadFileBytes(program.Folder() / "result-error") : "")
                              << program.Display().Run({"xdotool", "search", "--onlyvisible",
                                                        "--name", "."});
  EXPECT_FALSE(fs::exists(program.Folder() / "result-error"))
      << ReadFileBytes(program.Folder() / "result-error");
  auto state = nlohmann::json::parse(final);
  EXPECT_GE(state["loads"].get<int>(), 2) << final;
  EXPECT_GE(state["copies"].get<int>(), 10) << final;
  EXPECT_GT(state["clicks"].get<int>(), 0) << final;
  EXPECT_GT(state["keys"].get<int>(), 0) << final;
  EXPECT_GT(state["checks"].get<int>(), 1000) << final;
  EXPECT_EQ(fs::file_size(program.Folder() / "copy.bin"), kSourceSize);
  EXPECT_TRUE(program.Running());
}
