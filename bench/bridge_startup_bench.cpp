// bridge_startup_bench: the start-up of kestrane-bridge with empty standard input (exec, loading
// its libraries, reading nothing, exit), against `ls -f` of an empty folder, the least a program
// that touches the file system costs. Runs alternate; medians are printed with the number of
// shared libraries each loads (ldd).
//
// Usage: bridge_startup_bench [--runs N]   (default 201)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

double MillisecondsToRun(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  RunChild(argv, "");
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The shared libraries the dynamic loader maps for `program`, the loader and vDSO included.
int LoadedLibraries(const std::string& program) {
  std::string output = RunChild({FindProgramOnPath("ldd"), program}, "").m_output;
  return static_cast<int>(std::count(output.begin(), output.end(), '\n'));
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 201;
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) {
    runs = std::max(1, std::atoi(argv[2]));
  }
  CTempFolder empty;
  const std::string bridge = ProgramPath("kestrane-bridge");
  const std::string ls = FindProgramOnPath("ls");
  std::vector<double> ours, reference;
  for (int run = 0; run < runs; ++run) {
    ours.push_back(MillisecondsToRun({bridge, "--app-dir", empty.Slashed()}));
    reference.push_back(MillisecondsToRun({ls, "-f", empty.Slashed()}));
  }
  std::printf("start-up with empty input, %d alternating runs (median):\n", runs);
  std::printf("  kestrane-bridge  %6.2f ms  %3d shared libraries  (goal <= 5 ms)\n", Median(ours),
              LoadedLibraries(bridge));
  std::printf("  ls -f            %6.2f ms  %3d shared libraries\n", Median(reference),
              LoadedLibraries(ls));
  std::printf("  kestrane-bridge / ls -f  %5.2f\n", Median(ours) / Median(reference));
  return 0;
}
