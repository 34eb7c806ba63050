// The seam through which the backend makes its file and folder calls: a test counts them and
// fails the one it chooses, as a full disk or a failing device would.
#include "platform/system_call_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "tests/support/system_names.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::CFileReplacement;
using platform::CSystemCallFaults;
using platform::InPlaceWriting;
using platform::StagingFile;
using platform::SystemCallKind;

// Replaces the file at `osPath` with `bytes` as the services do, on disk before it returns.
platform::CResult<void> Replace(const std::string& osPath, const std::string& bytes,
                                StagingFile staging) {
  auto replacement = CFileReplacement::Begin(osPath, InPlaceWriting::Direct, staging);
  if (!replacement) {
    return replacement.error();
  }
  if (auto written = replacement->File().Write(bytes); !written) {
    return written;
  }
  return replacement->Commit();
}

class SystemCallFaults : public testing::TestWithParam<StagingFile> {
 protected:
  CTempFolder m_folder;
};

INSTANTIATE_TEST_SUITE_P(Staging, SystemCallFaults,
                         testing::Values(StagingFile::UnnamedWhereSupported, StagingFile::Named),
                         [](const auto& info) {
                           return info.param == StagingFile::Named ? "Named" : "Unnamed";
                         });

TEST_P(SystemCallFaults, AReplaceWhoseSyncFailsLeavesTheOldFileAndNothingElse) {
  const struct {
    int m_error;
    bool m_replaced;  // EINTR is made again by the backend: the caller never sees it
  } kCases[] = {{EIO, false}, {ENOSPC, false}, {EINTR, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::strerror(c.m_error));
    m_folder.Write("target", "old");
    CSystemCallFaults faults(SystemCallKind::Sync, 1, c.m_error);
    auto replaced = Replace(m_folder.Slashed() + "target", "new content", GetParam());
    EXPECT_TRUE(faults.Fired());
    EXPECT_EQ(faults.FiredKind(), SystemCallKind::Sync);
    EXPECT_EQ(static_cast<bool>(replaced), c.m_replaced);
    if (!c.m_replaced) {
      EXPECT_EQ(replaced.error(), platform::CError::System(c.m_error));
      EXPECT_STREQ(replaced.error().m_operation, kSyncCall);
    }
    EXPECT_EQ(m_folder.Read("target"), c.m_replaced ? "new content" : "old");
    EXPECT_EQ(NamesIn(m_folder.Path()), std::vector<std::string>{"target"});
  }
}

TEST_P(SystemCallFaults, AnInterruptedCallAnywhereIsMadeAgain) {
  m_folder.Write("target", "old");
  std::uint64_t calls = 0;
  {
    CSystemCallFaults counting(SystemCallKind::Any);
    ASSERT_TRUE(Replace(m_folder.Slashed() + "target", "first", GetParam()));
    calls = counting.Calls();
  }
  ASSERT_GT(calls, 2u) << "the replace goes through the seam";
  for (std::uint64_t failAt = 1; failAt <= calls; ++failAt) {
    SCOPED_TRACE("call " + std::to_string(failAt));
    CSystemCallFaults faults(SystemCallKind::Any, failAt, EINTR);
    EXPECT_TRUE(
        Replace(m_folder.Slashed() + "target", "call " + std::to_string(failAt), GetParam()));
    EXPECT_TRUE(faults.Fired());
    // A close is never made again: the descriptor is gone whatever it reports.
    EXPECT_EQ(faults.Calls(), faults.FiredKind() == SystemCallKind::Close ? calls : calls + 1)
        << "the interrupted call and the one made again";
    EXPECT_EQ(m_folder.Read("target"), "call " + std::to_string(failAt));
    EXPECT_EQ(NamesIn(m_folder.Path()), std::vector<std::string>{"target"});
  }
}

TEST(SystemCallFaultsPlan, CountsOnlyItsKindAndNothingOnceDisarmed) {
  CTempFolder folder;
  folder.Write("target", "old");
  std::uint64_t syncs = 0;
  {
    CSystemCallFaults faults(SystemCallKind::Sync);
    ASSERT_TRUE(Replace(folder.Slashed() + "target", "new", StagingFile::Named));
    syncs = faults.Calls();
    EXPECT_FALSE(faults.Fired());
  }
  EXPECT_EQ(syncs, 1u);
  // Disarmed, a later plan starts from nothing.
  ASSERT_TRUE(Replace(folder.Slashed() + "target", "newer", StagingFile::Named));
  CSystemCallFaults later(SystemCallKind::Sync, 1, EIO);
  EXPECT_EQ(later.Calls(), 0u);
}

TEST(SystemCallFaultsPlan, FailsAFilesReadsAndWrites) {
  CTempFolder folder;
  const std::string path = folder.Write("f", "0123456789").string();
  using Call = platform::CResult<void> (*)(platform::CFile&);
  const struct {
    const char* m_operation;
    SystemCallKind m_kind;
    Call m_call;
  } kCalls[] = {
      {kWriteCall, SystemCallKind::Write, [](platform::CFile& file) { return file.Write("ab"); }},
      {kWriteAtCall, SystemCallKind::Write,
       [](platform::CFile& file) { return file.WriteAt(4, "ab"); }},
      {kReadCall, SystemCallKind::Read,
       [](platform::CFile& file) -> platform::CResult<void> {
         char buffer[4];
         if (auto read = file.Read(buffer, sizeof buffer); !read) {
           return read.error();
         }
         return {};
       }},
      {kReadAtCall, SystemCallKind::Read,
       [](platform::CFile& file) -> platform::CResult<void> {
         char buffer[4];
         if (auto read = file.ReadAt(2, buffer, sizeof buffer); !read) {
           return read.error();
         }
         return {};
       }},
  };
  for (const auto& c : kCalls) {
    for (const int error : {EIO, ENOSPC, EINTR}) {
      SCOPED_TRACE(std::string(c.m_operation) + ": " + std::strerror(error));
      auto file = platform::CFile::OpenOsPath(path, platform::FileOpenMode::ReadWriteExisting);
      ASSERT_TRUE(file);
      CSystemCallFaults faults(c.m_kind, 1, error);
      auto done = c.m_call(*file);
      EXPECT_TRUE(faults.Fired());
      EXPECT_EQ(faults.FiredKind(), c.m_kind);
      if (error == EINTR) {
        EXPECT_TRUE(done) << "made again";
        EXPECT_EQ(faults.Calls(), 2u);
      } else {
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), platform::CError::System(error));
        EXPECT_STREQ(done.error().m_operation, c.m_operation);
        EXPECT_EQ(faults.Calls(), 1u);
      }
    }
  }
  EXPECT_EQ(folder.Read("f"), "ab23ab6789") << "only the writes made again reached the file";
}

}  // namespace
