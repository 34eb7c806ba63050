// The bridge's IDispatch called from script: an empty bridge method against an empty script
// function, both called in a loop by the same JScript engine in the same run, so that the ratio
// says what crossing into the program costs a page over a call that stays in script. Also the
// program's call of a page function by name (as the copy's progress calls progress_on...).
//   automation_bench.exe [--calls N] [--rounds R]     (bench/automation/run.sh runs it under Wine)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "host/automation/bridge_dispatch.h"
#include "host/automation/page_script.h"
#include "tests/host/windows/script_engine.h"
#include "tests/support/temp_folder.h"

namespace {

double SecondsOf(CScriptEngine& engine, const std::string& text) {
  const auto start = std::chrono::steady_clock::now();
  if (FAILED(engine.Run(text))) {
    std::fprintf(stderr, "the script failed: %s\n", text.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 100000, rounds = 5;  // an odd count of rounds: the median is one of them
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--calls") == 0) {
      calls = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::atoi(argv[i + 1]);
    }
  }
  CComApartment apartment;
  CTempFolder folder;
  CHostContext host(nullptr, folder.Slashed());
  // dialog_close on a window that does nothing: the cheapest real method, no arguments, no result.
  CNoWindow window;
  CBridgeExternal external(host, window);
  CScriptEngine engine(external.Dispatch());
  if (!apartment.Ready() || !engine.Ready()) {
    std::fprintf(stderr, "no JScript engine\n");
    return 1;
  }
  const std::string count = std::to_string(calls);
  engine.Run("function empty() {}");
  // Warm both paths up once.
  SecondsOf(engine, "for (var i = 0; i < 1000; i++) { external.dialog_close(); empty(); }");

  std::vector<double> bridge, script, pageCalls;
  CPageScript page(engine.Global());
  for (int round = 0; round < rounds; ++round) {
    bridge.push_back(
        SecondsOf(engine, "for (var i = 0; i < " + count + "; i++) external.dialog_close();") /
        calls);
    script.push_back(SecondsOf(engine, "for (var i = 0; i < " + count + "; i++) empty();") / calls);
    const int hostCalls = calls / 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < hostCalls; ++i) {
      page.CallFunction("empty", {});
    }
    pageCalls.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        hostCalls);
  }
  const double bridgeCall = Median(bridge), scriptCall = Median(script),
               hostCall = Median(pageCalls);
  std::printf("JScript engine, %d calls per loop, median of %d rounds\n", calls, rounds);
  std::printf("  empty bridge method external.dialog_close(): %8.3f us per call\n",
              bridgeCall * 1e6);
  std::printf("  empty script function empty():               %8.3f us per call\n",
              scriptCall * 1e6);
  std::printf("  ratio bridge / script:                       %8.2f\n", bridgeCall / scriptCall);
  std::printf("  program calls the page's empty() by name:    %8.3f us per call\n", hostCall * 1e6);
  return 0;
}
