// file_services_bench: fs_copy, fs_md5_file and fs_list against cp, md5sum and ls -f, timed in
// one run on the same files, printed as throughput ratios (reference time / our time; 1.0 is
// as fast as the reference). Also sweeps the copy's chunk size.
//
// Usage: file_services_bench [--work DIR] [--runs N] [--only copy|md5|list]
// DIR (default: a new folder under $TMPDIR or /tmp) gets a 1 GiB file and a folder with 100,000
// entries; both are removed at the end. Each figure is the best of N runs (default 3), the runs
// of ours and of the reference taking turns so that both meet the same cache state.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/directory_listing.h"
#include "files/file_copy.h"
#include "files/file_md5.h"
#include "platform/file_copy.h"
#include "platform/message_loop.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBigFileSize = std::uint64_t{1} << 30;
constexpr int kFolderEntries = 100000;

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

struct CPair {
  double m_ours = 1e9;
  double m_reference = 1e9;
};

CPair BestOf(
    int runs, const std::function<void()>& ours, const std::function<void()>& reference,
    const std::function<void()>& between = [] {}) {
  CPair best;
  for (int run = 0; run < runs; ++run) {
    between();
    best.m_reference = std::min(best.m_reference, Seconds(reference));
    between();
    best.m_ours = std::min(best.m_ours, Seconds(ours));
  }
  return best;
}

void Report(const char* what, const CPair& pair, double goal) {
  double ratio = pair.m_reference / pair.m_ours;
  std::printf("%-34s ours %8.3f s  reference %8.3f s  ratio %5.2f  (goal >= %.2f: %s)\n", what,
              pair.m_ours, pair.m_reference, ratio, goal, ratio >= goal ? "met" : "NOT met");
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
      std::fprintf(stderr,
                   "usage: file_services_bench [--work DIR] [--runs N] [--only copy|md5|list]\n");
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
  if (wanted("copy") || wanted("md5")) {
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

  if (wanted("copy")) {
    std::printf(
        "\nchunk size of the copy (1 GiB, posting and pumping after each chunk as fs_copy "
        "does; best of %d):\n",
        runs);
    for (std::size_t chunk : {std::size_t{256} << 10, std::size_t{1} << 20, std::size_t{4} << 20,
                              std::size_t{8} << 20, std::size_t{16} << 20, std::size_t{64} << 20}) {
      double best = 1e9;
      for (int run = 0; run < runs; ++run) {
        removeCopy();
        best = std::min(best, Seconds([&] {
                          static_cast<void>(platform::CopyFileInChunks(
                              big.string(), copy.string(), chunk, [](std::uint64_t, std::uint64_t) {
                                platform::PostToMainLoop([] {});
                                platform::PumpMessages();
                              }));
                        }));
      }
      std::printf("  %6zu KiB  %8.3f s  %7.0f MiB/s\n", chunk >> 10, best, 1024.0 / best);
    }

    std::printf("\n");
    Report("fs_copy 1 GiB vs cp",
           BestOf(
               runs, [&] { static_cast<void>(FsCopy(host, big.string(), copy.string())); },
               [&] { RunShell("cp " + Quoted(big) + " " + Quoted(copy)); }, removeCopy),
           0.9);
    removeCopy();
  }

  if (wanted("md5")) {
    std::string digest;
    Report("fs_md5_file 1 GiB vs md5sum",
           BestOf(
               runs, [&] { digest = FsMd5File(big.string()).value_or(""); },
               [&] { RunShell("md5sum " + Quoted(big) + " >/dev/null"); }),
           0.95);
    RunShell("md5sum " + Quoted(big) + " | cut -c1-32 >" + Quoted(work / "md5sum.txt"));
    std::ifstream reference(work / "md5sum.txt");
    std::string expected;
    reference >> expected;
    std::printf("  digest %s, md5sum %s: %s\n", digest.c_str(), expected.c_str(),
                digest == expected ? "equal" : "DIFFERENT");
  }

  if (wanted("list")) {
    std::size_t lines = 0;
    Report("fs_list 100,000 entries vs ls -f",
           BestOf(
               runs,
               [&] {
                 std::string names = FsList(host, listed.string(), 0);
                 lines = static_cast<std::size_t>(std::count(names.begin(), names.end(), '\n'));
               },
               [&] { RunShell("ls -f " + Quoted(listed) + " >/dev/null"); }),
           0.5);
    std::printf("  fs_list gave %zu names\n", lines);
  }

  fs::remove_all(work);
  return 0;
}
