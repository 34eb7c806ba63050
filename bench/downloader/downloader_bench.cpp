// CPU cost of a download: our downloader against curl, fetching the same files from the same
// local server. The cost counted is the child's user + system CPU time (from wait4), not wall
// time, since the downloader pauses after every chunk on purpose. Per MiB is the marginal cost:
// the difference between a large and a small file over the difference in size, so that the
// fixed cost of starting a program (a GTK window for ours) does not count as download work.
// The tools take turns, run after run, and each figure is the median of its runs, so that a
// burst of other work on the machine meets all of them alike. The wall-clock rate of the large
// file is printed beside the CPU figures: the downloader's pause caps it on purpose.
//
// A third line measures the deliberate pause alone: a process that only sleeps as often and as
// long as the downloader pauses for the same file. Waking from a sleep costs CPU too, so that line
// is a floor under the downloader's figure that no change to the download path can remove. A
// fourth line is curl held to the same pace by its own rate limit (it rests about half as often).
//
// Run it on a display with a window manager, so that the window is minimised as users see it:
//   bench/downloader/run.sh
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_figures.h"
#include "downloader/download_worker.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

extern char** environ;

namespace {

constexpr int kSmallMiB = 4;
constexpr int kLargeMiB = 36;
constexpr int kRepetitions = 3;
// The goal: the downloader's CPU per MiB at most this many times curl's.
constexpr double kGoalRatio = 2.5;

struct CCost {
  double m_cpuSeconds = 0;   // user + system
  double m_wallSeconds = 0;  // from start to end
};

// Runs `argv` to its end and returns what it cost.
CCost CostOf(std::vector<std::string> argv, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (auto& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (auto& arg : argv) {
    args.push_back(arg.data());
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed");
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), wall};
}

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint64_t state = 88172645463325252ull;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(&bytes[i], &state, 8);
  }
  return bytes;
}

constexpr const char* kPauseOnlyOption = "--pause-only";

struct CTool {
  const char* m_name;
  // Fetches `url` (`size` bytes) into `folder` and returns what that cost.
  CCost (*m_fetch)(const std::string& url, std::size_t size, const CTempFolder& folder);
};

CCost FetchWithCurl(const std::string& url, std::size_t, const CTempFolder& folder) {
  return CostOf({"curl", "-s", "-f", "-o", folder.Slashed() + "curl.bin", url}, {});
}

// curl held to the downloader's pace (about 5 MB/s) by its own rate limit: a reference that
// rests as the downloader does, for the share of the cost that comes from resting.
CCost FetchWithPacedCurl(const std::string& url, std::size_t, const CTempFolder& folder) {
  return CostOf(
      {"curl", "-s", "-f", "--limit-rate", "5000000", "-o", folder.Slashed() + "curl.bin", url},
      {});
}

CCost FetchWithDownloader(const std::string& url, std::size_t, const CTempFolder& folder) {
  CTempFolder tasks;
  tasks.Write("task.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TASK guid=\"bench\">"
              "<TO><![CDATA[" +
                  folder.Path().string() + "]]></TO><FROM><![CDATA[" + url +
                  "]]></FROM><NAME><![CDATA[bench]]></NAME></TASK>\n");
  CCost cost = CostOf({ProgramPath("downloader"), "updates_dir=" + tasks.Slashed()},
                      {"XDG_RUNTIME_DIR=" + tasks.Path().string()});
  if (std::filesystem::exists(tasks.Path() / "task.xml")) {
    throw std::runtime_error("the downloader did not finish its task");
  }
  return cost;
}

// Fetches nothing: sleeps as the downloader pauses for a body of `size` bytes, once after every
// chunk, the last (short or empty) one included. Writes a file of that size, since the caller
// checks one.
CCost PauseOnly(const std::string&, std::size_t size, const CTempFolder& folder) {
  folder.Write("pause.bin", std::string(size, '\0'));
  std::size_t chunks = size / kDownloadChunkSize + 1;
  return CostOf({std::filesystem::read_symlink("/proc/self/exe").string(), kPauseOnlyOption,
                 std::to_string(chunks)},
                {});
}

CCost Fetch(const CTool& tool, const std::string& url, std::size_t size) {
  CTempFolder folder;
  CCost cost = tool.m_fetch(url, size, folder);
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    if (std::filesystem::file_size(entry.path()) != size) {
      throw std::runtime_error(std::string(tool.m_name) + " fetched a wrong size");
    }
  }
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kPauseOnlyOption) == 0) {
    for (long i = std::atol(argv[2]); i > 0; --i) {
      std::this_thread::sleep_for(kPauseAfterChunk);
    }
    return 0;
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "needs a display: run bench/downloader/run.sh\n");
    return 1;
  }
  CTestHttpServer server;
  const std::size_t small = std::size_t{kSmallMiB} << 20;
  const std::size_t large = std::size_t{kLargeMiB} << 20;
  server.AddFile("small.bin", Bytes(small));
  server.AddFile("large.bin", Bytes(large));

  const CTool kTools[] = {{"curl", &FetchWithCurl},
                          {"downloader", &FetchWithDownloader},
                          {"pause only", &PauseOnly},
                          {"curl 5 MB/s", &FetchWithPacedCurl}};
  constexpr int kToolCount = 4;
  std::vector<double> smallCpu[kToolCount], largeCpu[kToolCount], largeWall[kToolCount];
  std::printf("load average at the start: %.2f\n", LoadAverage());
  for (int run = 0; run < kRepetitions; ++run) {
    for (int i = 0; i < kToolCount; ++i) {
      smallCpu[i].push_back(Fetch(kTools[i], server.Url("/files/small.bin"), small).m_cpuSeconds);
      CCost cost = Fetch(kTools[i], server.Url("/files/large.bin"), large);
      largeCpu[i].push_back(cost.m_cpuSeconds);
      largeWall[i].push_back(cost.m_wallSeconds);
    }
  }
  std::printf("medians of %d runs, the tools taking turns:\n", kRepetitions);
  std::printf("%-11s %12s %12s %14s %12s\n", "tool", "CPU 4 MiB s", "CPU 36 MiB s",
              "CPU ms per MiB", "36 MiB MB/s");
  double perMiB[kToolCount] = {};
  for (int i = 0; i < kToolCount; ++i) {
    const double smallMedian = Median(smallCpu[i]);
    const double largeMedian = Median(largeCpu[i]);
    perMiB[i] = (largeMedian - smallMedian) / (kLargeMiB - kSmallMiB);
    std::printf("%-11s %12.3f %12.3f %14.3f %12.1f\n", kTools[i].m_name, smallMedian, largeMedian,
                perMiB[i] * 1000, large / 1e6 / Median(largeWall[i]));
  }
  const double ratio = perMiB[1] / std::max(perMiB[0], 1e-6);
  std::printf("ratio downloader / curl, CPU per MiB: %.2f (goal: at most %.1f: %s)\n", ratio,
              kGoalRatio, ratio <= kGoalRatio ? "met" : "NOT met");
  std::printf("the pause alone / curl, CPU per MiB: %.2f\n", perMiB[2] / std::max(perMiB[0], 1e-6));
  std::printf("downloader / curl at the same pace, CPU per MiB: %.2f\n",
              perMiB[1] / std::max(perMiB[3], 1e-6));
  std::printf("load average at the end: %.2f\n", LoadAverage());
  return 0;
}
