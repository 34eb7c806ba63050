// Every file call of keeping, reading and forgetting a partial target's resume record fails in
// turn: each call goes through the system call seam (the fault table counts it), a failure is
// reported with its cause, never taken for "no record", and a record being replaced is the old
// one or the new one afterwards, never a torn one (on Windows the record is a side file, which
// the folder's state shows byte for byte).

#include <gtest/gtest.h>

#include <filesystem>

#include "downloader/resume_record.h"
#include "platform/file.h"
#include "tests/faults/anomaly_table.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Where the record is a file of its own (Windows' side file), the folder's state shows it byte for
// byte; an extended attribute (POSIX) it does not show, and the row's answer alone tells.
#ifdef _WIN32
constexpr bool kRecordIsAFile = true;
#else
constexpr bool kRecordIsAFile = false;
#endif

const CResumeRecord kOld{"\"version-1\"", 1000};
const CResumeRecord kNew{"Wed, 21 Oct 2015 07:28:00 GMT", 2000000};

// The target as a stopped download leaves it, with `record` when there is one.
void PutTarget(const fs::path& folder, const std::optional<CResumeRecord>& record) {
  WriteFileBytes(folder / "target.bin", "the head of the file");
  if (record) {
    auto file = platform::CFile::OpenExistingForAppending((folder / "target.bin").string());
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(KeepResumeRecord(*file, *record).has_value());
  }
}

// Opens the target as the download does and runs `act` on it.
template <typename Act>
COutcome OnTarget(const fs::path& folder, const Act& act) {
  auto file = platform::CFile::OpenExistingForAppending((folder / "target.bin").string());
  if (!file) {
    return {false, file.error().Describe()};
  }
  return act(*file);
}

TEST(Anomalies, EveryCallOfTheResumeRecordFailsInTurnAndIsSaid) {
  CTempFolder app;
  const fs::path folder = app.Path();
  const std::vector<CAnomalyOperation> operations = {
      {"resume record kept over one",
       [](const fs::path& at) { PutTarget(at, kOld); },
       [&] {
         return OnTarget(folder, [](platform::CFile& file) {
           if (auto kept = KeepResumeRecord(file, kNew); !kept) {
             return COutcome{false, kept.error().Describe()};
           }
           auto read = ReadResumeRecord(file);
           return COutcome{read == kNew, read ? "" : read.error().Describe()};
         });
       },
       true,
       {},
       kRecordIsAFile},
      {"resume record kept anew",
       [](const fs::path& at) { PutTarget(at, std::nullopt); },
       [&] {
         return OnTarget(folder, [](platform::CFile& file) {
           if (auto kept = KeepResumeRecord(file, kNew); !kept) {
             return COutcome{false, kept.error().Describe()};
           }
           auto read = ReadResumeRecord(file);
           return COutcome{read == kNew, read ? "" : read.error().Describe()};
         });
       },
       true,
       {},
       kRecordIsAFile},
      {"resume record read",
       [](const fs::path& at) { PutTarget(at, kOld); },
       [&] {
         return OnTarget(folder, [](platform::CFile& file) {
           auto read = ReadResumeRecord(file);
           return COutcome{read == kOld, read ? "" : read.error().Describe()};
         });
       },
       true,
       {},
       false},
      {"resume record forgotten",
       [](const fs::path& at) { PutTarget(at, kOld); },
       [&] {
         return OnTarget(folder, [](platform::CFile& file) {
           auto forgotten = ForgetResumeRecord(file);
           if (!forgotten) {
             return COutcome{false, forgotten.error().Describe()};
           }
           auto read = ReadResumeRecord(file);
           return COutcome{read == std::nullopt, read ? "" : read.error().Describe()};
         });
       },
       true,
       {},
       kRecordIsAFile},
  };
  // Opening the target is the download's own work: the record's calls are counted beyond it.
  std::uint64_t openingCalls = 0;
  PutTarget(folder, std::nullopt);
  for (int kind = 1; kind <= static_cast<int>(platform::SystemCallKind::Lock); ++kind) {
    platform::CSystemCallFaults counting(static_cast<platform::SystemCallKind>(kind));
    static_cast<void>(OnTarget(folder, [](platform::CFile&) { return COutcome{true, ""}; }));
    openingCalls += counting.Calls();
  }
  for (const CAnomalyOperation& operation : operations) {
    const CAnomalyTally tally = RunAnomalies(operation, folder);
    std::uint64_t calls = 0;
    for (const auto& [kind, count] : tally.m_calls) {
      calls += count;
    }
    EXPECT_GT(calls, openingCalls) << operation.m_name << ": the record's calls pass the seam";
  }
}

}  // namespace
