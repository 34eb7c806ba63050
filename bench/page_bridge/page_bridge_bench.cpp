// The bridge as a page sees it, measured from real pages in real web views:
//
// 1. Round trips: cheap bridge methods called through window.external (synchronous, over the
//    private socket to this process): fs_list("", 3), a mode that lists nothing (the bridge and
//    the argument checks alone), and fs_list("", 0), a real listing of a folder of three entries;
//    side by side in the same page and the same run with WebKit's reply-capable asynchronous
//    script message (postMessage to a handler registered with
//    webkit_user_content_manager_register_script_message_handler_with_reply, answered with
//    webkit_script_message_reply_return_value; postMessage returns a Promise), the fastest
//    page-to-host mechanism that other HTML-host toolkits use. The page alternates the three in
//    rounds and reports microseconds per call (round_trips.htm).
// 2. Start-up: from exec of the real kestrane to the page's onload (startup.htm writes the
//    wall-clock time at onload and ends the program), alternating with a bare WebKitGTK window
//    loading the same page (bare_window.cpp), the least any such program does.
// 3. The pages' sandbox (only when named): kestrane's start-up with WebKit's sandbox and without
//    (WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1) alternating, and the memory (PSS) of kestrane
//    and every process below it with one window and with a second one (memory.htm).
//
// Goals: under 40 us a round trip, at most one fifth of the asynchronous round trip, start-up
// under 1 s and at most 1.1 times the bare window's. The figures are printed, never asserted. Run
// it on a display:
//   bash bench/page_bridge/run.sh [start-up | round-trips | sandbox]
#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/window/kestrane_dlg.h"
#include "platform/message_loop.h"
#include "tests/support/child_process.h"
#include "tests/support/running_child.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStartUpRuns = 5;

// A program folder of its own for one page: the extension beside `content.htm`, and kestrane
// itself when the page is to run in the real program.
void MakeProgramFolder(const CTempFolder& folder, const std::string& page, bool withProgram,
                       const std::vector<std::string>& otherPages = {}) {
  const fs::path programDir = ProgramPath("");
  fs::copy(programDir / "kestrane-webext", folder.Path() / "kestrane-webext",
           fs::copy_options::recursive);
  if (withProgram) {
    fs::copy_file(programDir / "kestrane", folder.Path() / "kestrane");
  }
  fs::create_directory(folder.Path() / "interface");
  fs::copy_file(fs::path(KESTRANE_SOURCE_DIR) / "bench/page_bridge" / page,
                folder.Path() / "interface/content.htm");
  for (const std::string& other : otherPages) {
    fs::copy_file(fs::path(KESTRANE_SOURCE_DIR) / "bench/page_bridge" / other,
                  folder.Path() / "interface" / other);
  }
}

// kestrane's web and network processes may outlive it for a moment. As a subreaper this process
// inherits them, and reaping them counts their CPU time with kestrane's. Only call it when
// no child of this process's own is still meant to run.
void ReapOrphanedDescendants() {
  while (waitpid(-1, nullptr, 0) > 0) {
  }
}

// User and system CPU seconds of every child reaped so far, and of the children they reaped.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The reply-capable handler "bench": answers a number n with n + 1.
gboolean OnBenchMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer) {
  JSCValue* answer =
      jsc_value_new_number(jsc_value_get_context(value), jsc_value_to_double(value) + 1);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// Registers the handler in the window's view before content.htm is loaded: the window creates
// its view and then waits for its blank page, dispatching posted messages, so a message posted
// before the run finds the view there.
void RegisterBenchHandlerWhenViewExists(CKestraneDlg& window) {
  platform::PostToMainLoop([&window] {
    if (window.View() == nullptr) {
      RegisterBenchHandlerWhenViewExists(window);
      return;
    }
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(window.View());
    g_signal_connect(manager, "script-message-with-reply-received::bench",
                     G_CALLBACK(OnBenchMessage), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench",
                                                                           nullptr);
  });
}

bool MeasureRoundTrips() {
  CTempFolder folder;
  MakeProgramFolder(folder, "round_trips.htm", false);
  {
    CKestraneDlg window(folder.Slashed());
    RegisterBenchHandlerWhenViewExists(window);
    window.RunModal();
  }
  nlohmann::json result =
      nlohmann::json::parse(ReadFileBytes(folder.Path() / "round-trips.json"), nullptr, false);
  if (result.is_discarded() || result.contains("error")) {
    std::printf("round trips: the page reported no figures (%s)\n",
                result.is_discarded() ? "nothing written" : result["error"].dump().c_str());
    return false;
  }
  for (const auto& check : result["checks"]) {
    if (!check.get<bool>()) {
      std::printf("round trips: a mechanism gave a wrong answer: %s\n", result.dump().c_str());
      return false;
    }
  }
  auto figures = [&](const char* key) {
    std::vector<double> values = result[key].get<std::vector<double>>();
    return std::pair(Median(values), *std::min_element(values.begin(), values.end()));
  };
  const auto [bridge, bridgeBest] = figures("bridge_us");
  const auto [listing, listingBest] = figures("listing_us");
  const auto [async, asyncBest] = figures("async_us");
  std::printf("round trips from a page, %zu alternating rounds (median, best):\n",
              result["bridge_us"].size());
  std::printf(
      "  window.external.fs_list(\"\", 3)     %7.1f us %7.1f us  %7.0f calls/s  (goal < 40 us)\n",
      bridge, bridgeBest, 1e6 / bridge);
  std::printf(
      "  window.external.fs_list(\"\", 0)     %7.1f us %7.1f us  %7.0f calls/s  (goal < 40 us)\n",
      listing, listingBest, 1e6 / listing);
  std::printf("  postMessage with reply (Promise)   %7.1f us %7.1f us  %7.0f calls/s\n", async,
              asyncBest, 1e6 / async);
  std::printf("  fs_list(\"\", 3) / asynchronous     %7.3f    %7.3f             (goal <= 0.200)\n",
              bridge / async, bridgeBest / asyncBest);
  std::printf("  fs_list(\"\", 0) / asynchronous     %7.3f    %7.3f             (goal <= 0.200)\n",
              listing / async, listingBest / asyncBest);
  return true;
}

// One start-up: exec of `command` to the page's onload, which the page writes into `stamp` as
// two wall-clock times (onload, start of its navigation). False when the program ended without.
struct CStartUp {
  double m_toOnload = 0;
  double m_toNavigation = 0;
  double m_cpuSeconds = 0;
};
bool MeasureOneStartUp(const std::vector<std::string>& command, const fs::path& stamp,
                       CStartUp& measured) {
  fs::remove(stamp);
  const double cpuBefore = ChildrenCpuSeconds();
  const auto started = std::chrono::system_clock::now();
  CChildResult child = RunChild(command, "");
  ReapOrphanedDescendants();
  measured.m_cpuSeconds = ChildrenCpuSeconds() - cpuBefore;
  const std::string onload = ReadFileBytes(stamp);
  if (child.m_exitStatus != 0 || onload.empty()) {
    std::printf("start-up: %s ended with %d before its page's onload\n%s", command.front().c_str(),
                child.m_exitStatus, child.m_output.c_str());
    return false;
  }
  const double startedMs =
      std::chrono::duration<double, std::milli>(started.time_since_epoch()).count();
  double onloadMs = 0, navigationMs = 0;
  std::istringstream(onload) >> onloadMs >> navigationMs;
  measured.m_toOnload = onloadMs - startedMs;
  measured.m_toNavigation = navigationMs - startedMs;
  return true;
}

bool MeasureStartUp() {
  CTempFolder folder;
  MakeProgramFolder(folder, "startup.htm", true);
  const std::string program = (folder.Path() / "kestrane").string();
  const fs::path page = folder.Path() / "interface/content.htm";
  const fs::path stamp = folder.Path() / "onload.txt";
  // Built beside this benchmark.
  const std::string bareWindow = fs::read_symlink("/proc/self/exe").parent_path() / "bare_window";
  std::vector<double> startUps, toNavigation, cpuSeconds, bareStartUps, bareCpuSeconds;
  // Alternating, so that both see the same machine.
  for (int run = 0; run < kStartUpRuns; ++run) {
    CStartUp kestrane, bare;
    if (!MeasureOneStartUp({program}, stamp, kestrane) ||
        !MeasureOneStartUp({bareWindow, page.string(), stamp.string()}, stamp, bare)) {
      return false;
    }
    startUps.push_back(kestrane.m_toOnload);
    toNavigation.push_back(kestrane.m_toNavigation);
    cpuSeconds.push_back(kestrane.m_cpuSeconds);
    bareStartUps.push_back(bare.m_toOnload);
    bareCpuSeconds.push_back(bare.m_cpuSeconds);
  }
  std::printf("start-up, exec to the page's onload (%d alternating runs):\n", kStartUpRuns);
  std::printf("  kestrane             median %6.0f ms, best %6.0f ms  (goal < 1000 ms)\n",
              Median(startUps), *std::min_element(startUps.begin(), startUps.end()));
  std::printf("  bare WebKitGTK window median %6.0f ms, best %6.0f ms\n", Median(bareStartUps),
              *std::min_element(bareStartUps.begin(), bareStartUps.end()));
  std::printf("  kestrane / bare window %6.2f  (goal <= 1.10)\n",
              Median(startUps) / Median(bareStartUps));
  std::printf("  of which exec to content.htm's navigation: median %6.0f ms\n",
              Median(toNavigation));
  // Wall time on a busy machine is mostly waiting for a core; the CPU time is not.
  std::printf(
      "  CPU time of a whole run, start to exit (the program, its web and network processes): "
      "kestrane median %6.0f ms, bare window %6.0f ms\n",
      Median(cpuSeconds) * 1000, Median(bareCpuSeconds) * 1000);
  return true;
}

// kestrane with the sandbox or without; its own line on the way without it goes nowhere.
std::vector<std::string> KestraneCommand(const std::string& program, bool sandboxed) {
  return {"/usr/bin/env",
          std::string("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=") + (sandboxed ? "0" : "1"),
          "/bin/sh",
          "-c",
          "exec \"$0\" 2>/dev/null",
          program};
}

bool MeasureSandboxStartUp() {
  CTempFolder folder;
  MakeProgramFolder(folder, "startup.htm", true);
  const std::string program = (folder.Path() / "kestrane").string();
  const fs::path stamp = folder.Path() / "onload.txt";
  std::vector<double> with, without, withCpu, withoutCpu;
  for (int run = 0; run < kStartUpRuns; ++run) {
    CStartUp sandboxed, bare;
    if (!MeasureOneStartUp(KestraneCommand(program, true), stamp, sandboxed) ||
        !MeasureOneStartUp(KestraneCommand(program, false), stamp, bare)) {
      return false;
    }
    with.push_back(sandboxed.m_toOnload);
    withCpu.push_back(sandboxed.m_cpuSeconds);
    without.push_back(bare.m_toOnload);
    withoutCpu.push_back(bare.m_cpuSeconds);
  }
  std::printf("start-up with the pages' sandbox, exec to onload (%d alternating runs):\n",
              kStartUpRuns);
  std::printf("  with the sandbox    median %6.0f ms, best %6.0f ms, CPU %6.0f ms\n", Median(with),
              *std::min_element(with.begin(), with.end()), Median(withCpu) * 1000);
  std::printf("  without the sandbox median %6.0f ms, best %6.0f ms, CPU %6.0f ms\n",
              Median(without), *std::min_element(without.begin(), without.end()),
              Median(withoutCpu) * 1000);
  return true;
}

// PSS in KiB of kestrane and every process below it, by process name.
std::map<std::string, long> ProcessTreeMemory(pid_t root) {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const pid_t pid = std::atoi(entry.path().filename().c_str());
    const std::string stat = ReadFileBytes(entry.path() / "stat");
    const std::size_t end = stat.rfind(')');
    if (pid > 0 && end != std::string::npos) {
      std::istringstream fields(stat.substr(end + 1));
      char state = 0;
      pid_t parent = 0;
      fields >> state >> parent;
      parents[pid] = parent;
    }
  }
  std::map<std::string, long> memory;
  for (const auto& [pid, parent] : parents) {
    pid_t up = pid;
    while (up > 1 && up != root) {
      up = parents.count(up) != 0 ? parents[up] : 0;
    }
    if (up != root) {
      continue;
    }
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::string name = ReadFileBytes(proc / "comm");
    name = name.substr(0, name.find('\n'));
    std::istringstream rollup(ReadFileBytes(proc / "smaps_rollup"));
    for (std::string line; std::getline(rollup, line);) {
      if (line.starts_with("Pss:")) {
        memory[name] += std::atol(line.c_str() + 4);
      }
    }
  }
  return memory;
}

void PrintMemory(const char* what, const std::map<std::string, long>& memory) {
  long total = 0;
  std::printf("  %-36s", what);
  for (const auto& [name, kib] : memory) {
    std::printf(" %s %.1f", name.c_str(), kib / 1024.0);
    total += kib;
  }
  std::printf("  total %.1f MiB\n", total / 1024.0);
}

bool MeasureSandboxMemory(bool sandboxed) {
  CTempFolder folder;
  MakeProgramFolder(folder, "memory.htm", true, {"memory_second.htm"});
  const fs::path windows = folder.Path() / "windows.txt";
  CRunningChild kestrane(KestraneCommand((folder.Path() / "kestrane").string(), sandboxed));
  // Once a page has loaded, a second for what it starts in the background to settle.
  auto settled = [&](const char* count) {
    return WaitFor([&] { return ReadFileBytes(windows) == count; }, std::chrono::seconds(60)) &&
           !WaitFor([&] { return !kestrane.Running(); }, std::chrono::seconds(1));
  };
  if (!settled("1")) {
    std::printf("memory: the main window's page did not load\n");
    return false;
  }
  const auto one = ProcessTreeMemory(kestrane.Pid());
  WriteFileBytes(folder.Path() / "open.txt", "");
  if (!settled("2")) {
    std::printf("memory: the secondary window's page did not load\n");
    return false;
  }
  const auto two = ProcessTreeMemory(kestrane.Pid());
  kill(kestrane.Pid(), SIGTERM);
  kestrane.Wait();
  ReapOrphanedDescendants();
  std::printf("memory (PSS, MiB by process) %s the sandbox:\n", sandboxed ? "with" : "without");
  PrintMemory("one window", one);
  PrintMemory("two windows", two);
  return true;
}

bool MeasureSandbox() {
  return MeasureSandboxStartUp() && MeasureSandboxMemory(true) && MeasureSandboxMemory(false);
}

}  // namespace

int main(int argc, char** argv) {
  // Either part alone when named: "start-up" or "round-trips"; the sandbox's figures only when
  // named.
  const std::string only = argc > 1 ? argv[1] : "";
  if (!only.empty() && only != "start-up" && only != "round-trips" && only != "sandbox") {
    std::fprintf(stderr, "usage: page_bridge_bench [start-up | round-trips | sandbox]\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "page_bridge_bench: no display (run bench/page_bridge/run.sh)\n");
    return 1;
  }
  // Start-up first: it reaps every descendant after each run, so no window of this process's
  // own may have web processes yet.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  if (only == "sandbox") {
    return MeasureSandbox() ? 0 : 1;
  }
  bool ok = only == "round-trips" || MeasureStartUp();
  ok = (only == "start-up" || MeasureRoundTrips()) && ok;
  return ok ? 0 : 1;
}
