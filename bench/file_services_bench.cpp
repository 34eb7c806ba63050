// file_services_bench: fs_copy, fs_md5_file and fs_list against cp, md5sum and ls -f, timed in
// one run on the same files, printed as throughput ratios (reference time / our time; 1.0 is
// as fast as the reference).
//
// Usage: file_services_bench [--work DIR] [--runs N] [--only copy|md5|list|sweep]
// DIR (default: a new folder under $TMPDIR or /tmp) gets a 1 GiB file and a folder with 100,000
// entries; both are removed at the end. Each figure is the median of N runs (default 3), the runs
// of ours and of the references taking turns so that all meet the same cache state and the same
// bursts of other work. The load average is printed beside the figures.
//
// fs_copy makes its copy durable (on disk before it appears under its name), so it is compared
// with `cp` followed by `sync` of the copy, and also with a plain `cp`, which leaves the data in
// memory. fs_list is timed as a page's request reaches it from outside: one request to
// kestrane-bridge on its standard input, start-up included, against `ls -f` (which neither sorts
// nor converts), and also in this process alone. "sweep" times the copy's chunk sizes. The md5
// part also times fs_md5_file with each piece size it could read in (kMd5Pieces), in the same
// turns as md5sum, and gives each one's ratios per turn, for wall-clock and for CPU time.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "files/directory_listing.h"
#include "files/file_copy.h"
#include "files/file_md5.h"
#include "platform/file_copy.h"
#include "platform/message_loop.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBigFileSize = std::uint64_t{1} << 30;
constexpr int kFolderEntries = 100000;
// The piece sizes that the md5 part tries beside fs_md5_file's own.
constexpr std::array<std::size_t, 8> kMd5Pieces = {16 << 10,  32 << 10,  64 << 10, 128 << 10,
                                                   256 << 10, 512 << 10, 1 << 20,  2 << 20};

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunShell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Incompressible data, so that no layer can take a shortcut on it.
void WriteBigFile(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 17);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (std::uint64_t written = 0; written < kBigFileSize; written += block.size() * 8) {
    for (auto& word : block) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size() * 8));
  }
}

// Runs `argv` with standard input from `input` ("" for none) and standard output thrown away,
// and waits for its end.
void RunQuietly(const std::vector<std::string>& argv, const std::string& input = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "failed: %s\n", argv[0].c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// CPU seconds (user + system) of this process and of its children that have ended; with
// `systemOnly`, those spent in the system alone.
double CpuSeconds(bool systemOnly = false) {
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  const double system = seconds(self.ru_stime) + seconds(children.ru_stime);
  return systemOnly ? system : system + seconds(self.ru_utime) + seconds(children.ru_utime);
}

struct CContender {
  CContender(const char* name, std::function<void()> work)
      : m_name(name), m_work(std::move(work)) {}
  const char* m_name;
  std::function<void()> m_work;
  std::vector<double> m_seconds;        // wall clock
  std::vector<double> m_cpuSeconds;     // user + system
  std::vector<double> m_systemSeconds;  // system
};

// Runs ours (the first) and the references in turn, `runs` times, `between` before each run.
void TakeTurns(
    int runs, std::vector<CContender>& contenders, const std::function<void()>& between = [] {}) {
  for (int run = 0; run < runs; ++run) {
    for (auto& contender : contenders) {
      between();
      const double cpu = CpuSeconds();
      const double system = CpuSeconds(true);
      contender.m_seconds.push_back(Seconds(contender.m_work));
      contender.m_cpuSeconds.push_back(CpuSeconds() - cpu);
      contender.m_systemSeconds.push_back(CpuSeconds(true) - system);
    }
  }
}

std::string Figures(const std::vector<double>& seconds) {
  std::string text;
  for (double value : seconds) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%s%.3f", text.empty() ? "" : " ", value);
    text += figure;
  }
  return text;
}

// Ours against each reference: medians of wall-clock and CPU time, every run, and the
// throughput ratios (reference / ours). A goal is for the wall-clock ratio; 0 for none.
void Report(const char* what, const std::vector<CContender>& contenders,
            const std::vector<double>& goals) {
  const double ours = Median(contenders[0].m_seconds);
  const double oursCpu = Median(contenders[0].m_cpuSeconds);
  std::printf("%s (load average %.2f)\n", what, LoadAverage());
  for (std::size_t i = 0; i < contenders.size(); ++i) {
    std::printf("  %-30s median %7.3f s, CPU %7.3f s   runs %s\n", contenders[i].m_name,
                Median(contenders[i].m_seconds), Median(contenders[i].m_cpuSeconds),
                Figures(contenders[i].m_seconds).c_str());
  }
  for (std::size_t i = 1; i < contenders.size(); ++i) {
    const double ratio = Median(contenders[i].m_seconds) / ours;
    std::printf("  %s / %s: ratio %.2f, CPU ratio %.2f", contenders[i].m_name, contenders[0].m_name,
                ratio, Median(contenders[i].m_cpuSeconds) / oursCpu);
    if (goals[i - 1] > 0) {
      std::printf(" (goal >= %.2f: %s)", goals[i - 1], ratio >= goals[i - 1] ? "met" : "NOT met");
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path work;
  int runs = 3;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--work") == 0 && i + 1 < argc) {
      work = fs::path(argv[++i]) / "file-services-bench";
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(
          stderr,
          "usage: file_services_bench [--work DIR] [--runs N] [--only copy|md5|list|sweep]\n");
      return 2;
    }
  }
  if (work.empty()) {
    std::string pattern = (fs::temp_directory_path() / "file-services-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      return 1;
    }
    work = pattern;
  }
  fs::create_directories(work);
  CHostContext host(nullptr, work.string());

  const fs::path big = work / "big.bin";
  const fs::path copy = work / "copy.bin";
  const fs::path listed = work / "entries";
  auto wanted = [&](const char* part) { return only.empty() || only == part; };
  std::printf("preparing %s\n", work.c_str());
  if (wanted("copy") || wanted("md5") || wanted("sweep")) {
    WriteBigFile(big);
  }
  if (wanted("list")) {
    fs::create_directory(listed);
    for (int i = 0; i < kFolderEntries; ++i) {
      std::ofstream(listed / ("entry-" + std::to_string(i) + ".txt"));
    }
  }
  RunShell("sync");
  auto removeCopy = [&] { fs::remove(copy); };

  if (only == "sweep") {
    std::printf(
        "\nchunk size of the copy (1 GiB, posting and pumping after each chunk as fs_copy "
        "does; median of %d):\n",
        runs);
    for (std::size_t chunk : {std::size_t{256} << 10, std::size_t{1} << 20, std::size_t{4} << 20,
                              std::size_t{8} << 20, std::size_t{16} << 20, std::size_t{64} << 20}) {
      std::vector<double> seconds;
      for (int run = 0; run < runs; ++run) {
        removeCopy();
        seconds.push_back(Seconds([&] {
          static_cast<void>(platform::CopyFileInChunks(big.string(), copy.string(), chunk,
                                                       [](std::uint64_t, std::uint64_t) {
                                                         platform::PostToMainLoop([] {});
                                                         platform::PumpMessages();
                                                       }));
        }));
      }
      std::printf("  %6zu KiB  %8.3f s  %7.0f MiB/s\n", chunk >> 10, Median(seconds),
                  1024.0 / Median(seconds));
    }
  }

  if (wanted("copy")) {
    std::vector<CContender> contenders = {
        {"fs_copy (durable)",
         [&] { static_cast<void>(FsCopy(host, big.string(), copy.string())); }},
        {"cp, then sync of the copy",
         [&] {
           RunQuietly({"cp", big.string(), copy.string()});
           RunQuietly({"sync", copy.string()});
         }},
        {"cp (not durable)", [&] {
           RunQuietly({"cp", big.string(), copy.string()});
         }}};
    // Every run starts from a clean page cache state for the copy: no dirty data left behind by
    // the run before.
    TakeTurns(runs, contenders, [&] {
      removeCopy();
      RunShell("sync");
    });
    std::printf("\n");
    Report("fs_copy 1 GiB", contenders, {1.2, 0});
    removeCopy();
  }

  if (wanted("md5")) {
    std::string digest;
    std::vector<CContender> contenders = {
        {"fs_md5_file", [&] { digest = FsMd5File(big.string()).value_or(""); }},
        {"md5sum", [&] {
           RunQuietly({"md5sum", big.string()});
         }}};
    // The piece sizes that fs_md5_file could read in, each timed as fs_md5_file with it, in the
    // same turns as md5sum.
    std::vector<std::string> pieceNames;
    for (std::size_t piece : kMd5Pieces) {
      pieceNames.push_back(std::to_string(piece >> 10) + " KiB pieces" +
                           (piece == kMd5PieceSize ? " (chosen)" : ""));
    }
    for (std::size_t i = 0; i < kMd5Pieces.size(); ++i) {
      contenders.emplace_back(pieceNames[i].c_str(), [&, piece = kMd5Pieces[i]] {
        static_cast<void>(FsMd5File(big.string(), piece));
      });
    }
    TakeTurns(runs, contenders);
    std::printf("\n");
    Report("fs_md5_file 1 GiB", {contenders[0], contenders[1]}, {1.0});
    // Per turn, so that a burst of other work weighs on both sides of a ratio alike. On a busy
    // machine the CPU ratio says more than the wall-clock one, which waits for the processor.
    std::printf(
        "  piece sizes: md5sum's time over ours, each the median of the turns' ratios (lowest-"
        "highest)\n  %-24s %-22s %-22s %s\n",
        "", "wall clock", "CPU (user + system)", "system (median)");
    for (std::size_t i = 2; i < contenders.size(); ++i) {
      std::vector<double> ratios, cpuRatios;
      for (int run = 0; run < runs; ++run) {
        ratios.push_back(contenders[1].m_seconds[run] / contenders[i].m_seconds[run]);
        cpuRatios.push_back(contenders[1].m_cpuSeconds[run] / contenders[i].m_cpuSeconds[run]);
      }
      auto range = [](const std::vector<double>& values) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Median(values),
                      *std::min_element(values.begin(), values.end()),
                      *std::max_element(values.begin(), values.end()));
        return std::string(text);
      };
      std::printf("  %-24s %-22s %-22s %.3f s\n", contenders[i].m_name, range(ratios).c_str(),
                  range(cpuRatios).c_str(), Median(contenders[i].m_systemSeconds));
    }
    std::printf("  md5sum: system %.3f s (median)\n", Median(contenders[1].m_systemSeconds));
    RunShell("md5sum " + Quoted(big) + " | cut -c1-32 >" + Quoted(work / "md5sum.txt"));
    std::ifstream reference(work / "md5sum.txt");
    std::string expected;
    reference >> expected;
    std::printf("  digest %s, md5sum %s: %s\n", digest.c_str(), expected.c_str(),
                digest == expected ? "equal" : "DIFFERENT");
  }

  if (wanted("list")) {
    const fs::path request = work / "request.json";
    std::ofstream(request) << "[\"fs_list\", \"" << listed.string() << "\", 0]\n";
    const std::string bridge =
        (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "kestrane-bridge")
            .string();
    std::size_t lines = 0;
    std::vector<CContender> contenders = {
        {"kestrane-bridge fs_list",
         [&] {
           RunQuietly({bridge, "--app-dir", work.string()}, request.string());
         }},
        {"ls -f",
         [&] {
           RunQuietly({"ls", "-f", listed.string()});
         }},
        {"kestrane-bridge, empty input",
         [&] {
           RunQuietly({bridge, "--app-dir", work.string()});
         }},
        {"fs_list in this process", [&] {
           std::string names = FsList(host, listed.string(), 0);
           lines = static_cast<std::size_t>(std::count(names.begin(), names.end(), '\n'));
         }}};
    TakeTurns(runs * 3, contenders);
    std::printf("\n");
    Report("fs_list of 100,000 entries", contenders, {0.9, 0, 0});
    std::printf(
        "  ls -f against fs_list in this process alone (no start-up, no JSON): ratio %.2f\n",
        Median(contenders[1].m_seconds) / Median(contenders[3].m_seconds));
    std::printf("  fs_list gave %zu names\n", lines);
  }

  fs::remove_all(work);
  return 0;
}
