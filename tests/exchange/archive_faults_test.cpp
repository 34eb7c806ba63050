// fs_arhive_write through kestrane-bridge killed at random points: the archive must always be
// the old one or the whole new one.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "common/memory_bound.h"
#include "tests/exchange/independent_zip.h"
#include "tests/support/child_process.h"
#include "tests/support/running_child.h"
#include "tests/support/temp_folder.h"
#include "zip/zip_reader.h"

namespace {

std::string WriteRequest(const std::string& path, char letter, std::size_t size) {
  return R"(["fs_arhive_write",")" + path + R"(","note.txt",")" + std::string(size, letter) +
         R"("])";
}

// The data of every entry by name, or nothing when the archive does not read whole.
std::optional<std::map<std::string, std::string>> Contents(const std::string& path) {
  auto archive = zip::CZipReader::Open(path, zip::CZipReader::Access::Read);
  if (!archive) {
    return std::nullopt;
  }
  std::map<std::string, std::string> contents;
  for (std::size_t i = 0; i < archive->Entries().size(); ++i) {
    auto data = archive->ReadEntry(i, kMemoryBound);
    if (!data || !contents.emplace(archive->Entries()[i].m_name, *data).second) {
      return std::nullopt;
    }
  }
  return contents;
}

TEST(ArchiveFaults, AProcessKilledAtRandomPointsNeverLeavesADamagedArchive) {
  const std::size_t size = 1 << 20;
  std::string bulk;
  std::mt19937 random(20261216);
  for (int i = 0; i < (3 << 20); ++i) {
    bulk += static_cast<char>(random());
  }
  CTempFolder seed;
  MakeArchive(seed.Path() / "a.zip", {{"bulk.bin", bulk, 0}, {"note.txt", "initial"}});
  signal(SIGPIPE, SIG_IGN);  // the sender writes on after the kill
  int changed = 0;
  for (int round = 0; round < 12; ++round) {
    CTempFolder app;
    std::filesystem::copy_file(seed.Path() / "a.zip", app.Path() / "a.zip");
    const std::string path = app.Slashed() + "a.zip";
    CRunningChild bridge({ProgramPath("kestrane-bridge"), "--app-dir", app.Path().string()});
    std::thread sender = bridge.SendLinesInBackground(
        {WriteRequest(path, 'a', size), WriteRequest(path, 'b', size),
         WriteRequest(path, 'a', size), WriteRequest(path, 'b', size)});
    if (round % 2 == 0) {
      // Once a write has landed, so that the later ones are caught at their every stage too.
      EXPECT_EQ(bridge.ReadLine(), R"({"result":1})");
    }
    // Kill anywhere: reading the request, copying the entries, adding the new one, renaming.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 400000));
    bridge.Kill();
    sender.join();
    auto contents = Contents(path);
    ASSERT_TRUE(contents) << "round " << round << ": the archive no longer reads";
    EXPECT_EQ(contents->size(), 2u);
    EXPECT_EQ((*contents)["bulk.bin"], bulk) << "round " << round;
    const std::string& note = (*contents)["note.txt"];
    EXPECT_TRUE(note == "initial" || note == std::string(size, 'a') ||
                note == std::string(size, 'b'))
        << "round " << round << ": " << note.size() << " bytes";
    changed += note != "initial";
  }
  EXPECT_GE(changed, 6);
}

}  // namespace
