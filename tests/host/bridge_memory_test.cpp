// Peak memory of kestrane-bridge fed inputs far larger than its memory bound: a file, a server
// that never stops sending, archive entries that declare or unpack to gigabytes, a request line.
// Every probe must fail as its method does and keep the process within the bound plus 64 MiB.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/memory_bound.h"
#include "tests/support/child_process.h"
#include "tests/support/raw_zip.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kAllowedPeakKiB = (kMemoryBound + (std::uint64_t{64} << 20)) / 1024;

struct CMeasuredRun {
  std::string m_answer;
  std::uint64_t m_peakKiB = 0;
};

// One request through the bridge under /usr/bin/time -v.
CMeasuredRun RunMeasured(const std::string& request, const CTempFolder& folder) {
  const std::string timeFile = folder.Slashed() + "time.txt";
  CChildResult result =
      RunChild({"/usr/bin/time", "-v", "-o", timeFile, ProgramPath("kestrane-bridge"), "--app-dir",
                folder.Path().string()},
               request + "\n");
  CMeasuredRun run;
  run.m_answer = result.m_output;
  const std::string report = ReadFileBytes(timeFile);
  constexpr std::string_view kPeakLabel = "Maximum resident set size (kbytes): ";
  if (auto at = report.find(kPeakLabel); at != std::string::npos) {
    run.m_peakKiB = std::stoull(report.substr(at + kPeakLabel.size()));
  }
  return run;
}

TEST(BridgeMemory, InputsPastTheBoundFailWithinIt) {
  if (!fs::exists("/usr/bin/time")) {
    GTEST_SKIP() << "needs /usr/bin/time (scripts/setup.sh installs it)";
  }
  CTempFolder folder;
  CTestHttpServer server;

  // A 4 GiB file that takes no disk.
  const fs::path huge = folder.Path() / "huge.txt";
  std::ofstream(huge).close();
  fs::resize_file(huge, std::uint64_t{4} << 30);

  // An entry of 120-odd bytes that declares 4,000,000,000, and a Deflate bomb of 1 GiB.
  CRawZipEntry lying = StoredZipEntry("lying.txt", "tiny");
  lying.m_uncompressedSize = 4000000000u;
  CRawZip archive;
  archive.m_entries = {lying};
  WriteFileBytes(folder.Path() / "lying.zip", BuildRawZip(archive));
  archive.m_entries = {ZeroBombZipEntry("bomb.txt", std::uint64_t{1} << 30)};
  WriteFileBytes(folder.Path() / "bomb.zip", BuildRawZip(archive));

  const std::string dir = folder.Slashed();
  struct Probe {
    const char* m_what;
    std::string m_request;
    std::string m_answer;
  };
  const Probe kProbes[] = {
      {"fs_read of a 4 GiB file", R"(["fs_read","huge.txt",")" + dir + R"("])", R"({"result":""})"},
      {"fs_read_1251 of a 4 GiB file", R"(["fs_read_1251","huge.txt",")" + dir + R"("])",
       R"({"result":""})"},
      {"net_send_post to a server that never stops",
       R"(["net_send_post",")" + server.Url("/endless") + R"(","a=1"])", R"({"result":""})"},
      {"fs_arhive_read of an entry declaring 4 GB",
       R"(["fs_arhive_read",")" + dir + R"(lying.zip","lying.txt"])", R"({"result":""})"},
      {"fs_arhive_read of a 1 GiB bomb",
       R"(["fs_arhive_read",")" + dir + R"(bomb.zip","bomb.txt"])", R"({"result":""})"},
      {"a request line past the bound",
       R"(["fs_write",")" + dir + R"(line.txt",")" + std::string(kMemoryBound, 'x') + R"("])",
       R"({"error":"bad request"})"},
  };
  for (const Probe& probe : kProbes) {
    SCOPED_TRACE(probe.m_what);
    const auto start = std::chrono::steady_clock::now();
    CMeasuredRun run = RunMeasured(probe.m_request, folder);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(run.m_answer, probe.m_answer + "\n");
    ASSERT_GT(run.m_peakKiB, 0u);
    EXPECT_LT(run.m_peakKiB, kAllowedPeakKiB);
    std::cout << "peak " << run.m_peakKiB / 1024 << " MiB: " << probe.m_what << " (" << took.count()
              << " ms)\n";
  }
  EXPECT_FALSE(fs::exists(folder.Path() / "line.txt"));
}

}  // namespace
