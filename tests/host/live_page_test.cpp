// The page stays live while a bridge call is pending: what progress callbacks draw during a long
// fs_copy reaches the screen before the copy returns (widths measured in screenshots of the
// display, not read from the page), and keys typed while calls are pending arrive in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/host/kestrane_program.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A timer reads a file far longer than the socket holds, over and over, so that kestrane is
// often still sending a reply when a key arrives. WebKit handles the key inside the pending call
// and asks kestrane's process about it, waiting for the answer: a kestrane that waited for the
// page to take the rest of the reply hung with it, and keys taken before that landed out of
// order. The field's text goes to the test whenever it changes, and its focus once it has it.
const char* const kTypingPage = R"(
<input id="field" type="text" spellcheck="false"
       style="position:fixed;left:0;top:0;width:600px;height:60px">
<script>
var field = document.getElementById("field"), shown = "";
field.onfocus = function () { report("focused", 1); };
setInterval(function () {
  window.external.fs_read("long.txt", root);
  if (field.value !== shown) {
    shown = field.value;
    report("text", shown);
  }
}, 20);
report("ready", 1);
</script>)";

// Narrower than the window, which is narrower than the display.
constexpr int kBarWidth = 600;

// Each progress callback keeps the page busy for a while, so that the copy lasts seconds
// whatever the disk's speed: 100 chunks of 4 MB, at least 30 ms each.
const char* const kProgressBarPage = R"(
<div id="bar" style="position:fixed;left:0;top:0;height:40px;width:0;background:#ff0000"></div>
<button id="go" style="position:fixed;left:0;top:100px;width:300px;height:100px">copy</button>
<script>
var bar = document.getElementById("bar");
function progress_onprogress(total, done) {
  bar.style.width = Math.round(600 * done / total) + "px";
  var until = Date.now() + 30;
  while (Date.now() < until) {}
}
document.getElementById("go").onclick = function () {
  var copied = window.external.fs_copy(root + "source.bin", root + "copy.bin");
  report("returned", copied);
};
report("ready", 1);
</script>)";

// The widest run of pure red in any row of a screenshot of the whole display.
int BarWidthOnScreen(const CPrivateDisplay& display) {
  std::string image =
      display.Run({"/usr/bin/import", "-silent", "-window", "root", "-depth", "8", "ppm:-"});
  // Binary PPM: "P6\n<width> <height>\n255\n" then RGB triples of a byte each.
  int width = 0, height = 0, maximum = 0, header = 0;
  if (std::sscanf(image.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &header) != 3 ||
      maximum != 255) {
    return -1;
  }
  const std::size_t start = static_cast<std::size_t>(header) + 1;
  if (image.size() < start + static_cast<std::size_t>(width) * height * 3) {
    return -1;
  }
  int widest = 0;
  for (int y = 0; y < height; ++y) {
    int run = 0;
    for (int x = 0; x < width; ++x) {
      const auto* pixel =
          reinterpret_cast<const unsigned char*>(image.data() + start + (y * width + x) * 3);
      run = (pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0) ? run + 1 : 0;
      widest = std::max(widest, run);
    }
  }
  return widest;
}

}  // namespace

TEST(LivePage, TheProgressBarGrowsOnScreenWhileFsCopyIsPending) {
  CKestraneProgram program;
  program.AddPage("content.htm", kProgressBarPage);
  { std::ofstream source(program.Folder() / "source.bin", std::ios::binary); }
  fs::resize_file(program.Folder() / "source.bin", std::uintmax_t{400} << 20);
  program.Start();
  ASSERT_EQ(program.Result("ready"), "1");
  const std::string id = program.WindowId();
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(BarWidthOnScreen(program.Display()), 0);

  program.Display().Run({"xdotool", "mousemove", "--window", id, "150", "150", "click", "1"});
  const fs::path returned = program.Folder() / "result-returned";
  std::set<int> widthsWhilePending;
  ASSERT_TRUE(WaitFor(
      [&] {
        int width = BarWidthOnScreen(program.Display());
        // Below full width the last progress callback has not run: fs_copy is still pending.
        if (width > 0 && width < kBarWidth) {
          widthsWhilePending.insert(width);
        }
        return fs::exists(returned);
      },
      std::chrono::seconds(120)));
  EXPECT_EQ(ReadFileBytes(returned), "1");
  EXPECT_GE(widthsWhilePending.size(), 3u) << widthsWhilePending.size();
  EXPECT_TRUE(WaitFor([&] { return BarWidthOnScreen(program.Display()) == kBarWidth; }));
  EXPECT_EQ(fs::file_size(program.Folder() / "copy.bin"), std::uintmax_t{400} << 20);
}

TEST(LivePage, KeysTypedWhileLongRepliesAreSentArriveInOrderAndThePageGoesOn) {
  CKestraneProgram program;
  program.AddPage("content.htm", kTypingPage);
  WriteFileBytes(program.Folder() / "long.txt", std::string(std::size_t{12} << 20, 'x'));
  program.Start();
  ASSERT_EQ(program.Result("ready"), "1");
  const std::string id = program.WindowId();
  ASSERT_FALSE(id.empty());
  program.Display().Run({"xdotool", "mousemove", "--window", id, "100", "30", "click", "1"});
  // WebKit queues pointer and keys apart: keys typed before the click is taken go nowhere.
  ASSERT_EQ(program.Result("focused"), "1");

  // Each round selects what the field holds and types over it, as one edits an address.
  const fs::path text = program.Folder() / "result-text";
  for (int round = 1; round <= 20; ++round) {
    const std::string typed = "round " + std::to_string(round) + ": http://127.0.0.1/a.bin";
    program.Display().Run({"xdotool", "key", "ctrl+a"});
    program.Display().Run({"xdotool", "type", "--delay", "5", typed});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(text) && ReadFileBytes(text) == typed; },
                        std::chrono::seconds(60)))
        << typed << "\n"
        << (fs::exists(text) ? ReadFileBytes(text) : "(nothing typed)");
  }
}
