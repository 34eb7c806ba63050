#include "tests/faults/anomaly_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>

#include "tests/support/system_names.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using platform::CSystemCallFaults;
using platform::SystemCallKind;

namespace {

std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// The archive with the MS-DOS time and date of every entry, in its central and local headers,
// set to zero: a rewrite stamps its new entry with the time of the run. Every other byte stays,
// so a mix of two archives still shows. Bytes whose central directory does not lead to local
// headers stay as they are.
std::string WithoutEntryTimes(std::string archive) {
  constexpr std::size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30;
  const std::size_t end = archive.rfind(std::string("PK\5\6", 4));
  if (end == std::string::npos || end + kEndSize > archive.size()) {
    return archive;
  }
  const std::string unchanged = archive;
  std::size_t central = LittleEndian(archive, end + 16, 4);
  for (std::uint32_t count = LittleEndian(archive, end + 10, 2); count > 0; --count) {
    if (central + kCentralSize > end || archive.compare(central, 4, "PK\1\2", 4) != 0) {
      return unchanged;
    }
    const std::size_t local = LittleEndian(archive, central + 42, 4);
    if (local + kLocalSize > archive.size() || archive.compare(local, 4, "PK\3\4", 4) != 0) {
      return unchanged;
    }
    archive.replace(central + 12, 4, 4, '\0');
    archive.replace(local + 10, 4, 4, '\0');
    central += kCentralSize + LittleEndian(archive, central + 28, 2) +
               LittleEndian(archive, central + 30, 2) + LittleEndian(archive, central + 32, 2);
  }
  return archive;
}

}  // namespace

CFolderState StateOf(const fs::path& folder) {
  static const std::regex kTime("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\t");
  static const std::regex kUpdate("update=\"[0-9]+\"");
  CFolderState state;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // "/" between names on every system, so that the rules below and the listings read alike.
    std::string name = fs::relative(entry.path(), folder).generic_string();
    if (entry.is_directory()) {
      state[name + "/"] = "";
    } else if (entry.is_socket()) {
      state[name] = "(socket)";
    } else if (name.ends_with(".rep")) {
      state[name] = std::regex_replace(ReadFileBytes(entry.path()), kUpdate, "update=\"t\"");
    } else if (name.ends_with(".zip")) {
      state[name] = WithoutEntryTimes(ReadFileBytes(entry.path()));
    } else if (name.ends_with(".kestrane-resume")) {
      // A resume record's side file (Windows): its first line names the file it belongs to by
      // the file's number, which a target made afresh for each run changes.
      std::string note = ReadFileBytes(entry.path());
      state[name] = "(file)" + note.substr(std::min(note.find('\n'), note.size()));
    } else if (name.starts_with("Log/")) {
      state[name] = std::regex_replace(ReadFileBytes(entry.path()), kTime, "hh:mm:ss\t");
    } else {
      state[name] = ReadFileBytes(entry.path());
    }
  }
  return state;
}

namespace {

constexpr SystemCallKind kKinds[] = {
    SystemCallKind::Open,       SystemCallKind::Close,        SystemCallKind::Read,
    SystemCallKind::Write,      SystemCallKind::Sync,         SystemCallKind::Status,
    SystemCallKind::Truncate,   SystemCallKind::Seek,         SystemCallKind::CopyRange,
    SystemCallKind::Attributes, SystemCallKind::Rename,       SystemCallKind::Link,
    SystemCallKind::Remove,     SystemCallKind::CreateFolder, SystemCallKind::ReadFolder,
    SystemCallKind::Extended,   SystemCallKind::Lock,
};

void Reset(const fs::path& folder, const CAnomalyOperation& operation) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    fs::remove_all(entry.path());
  }
  operation.m_prepare(folder);
}

// A short picture of a state for a failure message: the names and sizes.
std::string Names(const CFolderState& state) {
  std::string names;
  for (const auto& [name, bytes] : state) {
    names += name + (name.ends_with("/") ? "" : "(" + std::to_string(bytes.size()) + ")") + " ";
  }
  return names;
}

}  // namespace

std::vector<int> ErrorsFor(SystemCallKind kind) {
  switch (kind) {
    case SystemCallKind::Open:
    case SystemCallKind::Rename:
    case SystemCallKind::Link:
    case SystemCallKind::CreateFolder:
      return {ENOSPC, EIO, EACCES, EINTR};
    case SystemCallKind::Write:
    case SystemCallKind::Sync:
    case SystemCallKind::Close:
    case SystemCallKind::Truncate:
    case SystemCallKind::CopyRange:
      return {ENOSPC, EIO, EINTR};
    case SystemCallKind::Extended:
      return {ENOSPC, EIO, EACCES, EINTR};
    case SystemCallKind::Status:
    case SystemCallKind::Remove:
    case SystemCallKind::Attributes:
    case SystemCallKind::ReadFolder:
      return {EIO, EACCES, EINTR};
    default:
      return {EIO, EINTR};
  }
}

const char* KindName(SystemCallKind kind) {
  static const char* const kNames[] = {"any",        "open",   "close",    "read",   "write",
                                       "sync",       "status", "truncate", "seek",   "copy-range",
                                       "attributes", "rename", "link",     "remove", "mkdir",
                                       "readdir",    "xattr",  "lock"};
  return kNames[static_cast<int>(kind)];
}

CAnomalyTally RunAnomalies(const CAnomalyOperation& operation, const fs::path& folder) {
  SCOPED_TRACE(operation.m_name);
  CAnomalyTally tally;
  Reset(folder, operation);
  const CFolderState before = StateOf(folder);
  CFolderState intended;
  for (SystemCallKind kind : kKinds) {
    Reset(folder, operation);
    CSystemCallFaults counting(kind);
    COutcome outcome = operation.m_run();
    EXPECT_TRUE(outcome.m_succeeded) << "without faults";
    tally.m_calls[kind] = counting.Calls();
    intended = StateOf(folder);
  }
  if (operation.m_changesFiles) {
    EXPECT_NE(intended, before) << "the operation changes nothing";
  }

  for (SystemCallKind kind : kKinds) {
    for (int error : ErrorsFor(kind)) {
      for (std::uint64_t call = 1; call <= tally.m_calls[kind]; ++call) {
        SCOPED_TRACE(std::string(KindName(kind)) + " call " + std::to_string(call) +
                     " fails with " + std::strerror(error));
        Reset(folder, operation);
        COutcome outcome;
        {
          CSystemCallFaults faults(kind, call, error);
          outcome = operation.m_run();
          EXPECT_TRUE(faults.Fired()) << "the same calls as the counting run";
        }
        ++tally.m_cases;
        const CFolderState after = StateOf(folder);
        // Nothing lost: the state before or the one intended, with no stray file.
        const bool alsoAcceptable = operation.m_alsoAcceptable && operation.m_alsoAcceptable(after);
        const bool kept = after == before || after == intended || alsoAcceptable;
        EXPECT_TRUE(kept) << "left " << Names(after) << "\nbefore " << Names(before)
                          << "\nintended " << Names(intended);
        // Every failure reported, and no success without the work done.
        EXPECT_TRUE(outcome.m_callbacksAgree);
        if (error == EINTR) {
          EXPECT_TRUE(outcome.m_succeeded) << "an interrupted call is made again";
        }
        if (outcome.m_succeeded) {
          EXPECT_TRUE(after == intended || alsoAcceptable)
              << "success answered without the work done";
          tally.m_recovered += error != EINTR;
        } else if (operation.m_reportsFailures) {
          ++tally.m_reportedFailures;
          EXPECT_NE(outcome.m_failureText.find(WordsOfPlannedFault(error)), std::string::npos)
              << "the report names the cause: " << outcome.m_failureText;
        }
        // It goes on: run again without faults from what was left, it gets done.
        if (after == before || (alsoAcceptable && !outcome.m_succeeded)) {
          EXPECT_TRUE(operation.m_run().m_succeeded) << "run again";
          EXPECT_EQ(StateOf(folder), intended) << "run again";
        }
      }
    }
  }
  return tally;
}

void RunAnomalyTable(const std::vector<CAnomalyOperation>& operations, const fs::path& folder) {
  const auto started = std::chrono::steady_clock::now();
  std::printf("%-28s %6s %8s %9s  calls by kind\n", "operation", "cases", "reported", "recovered");
  for (const auto& operation : operations) {
    const CAnomalyTally tally = RunAnomalies(operation, folder);
    std::string calls;
    for (const auto& [kind, count] : tally.m_calls) {
      if (count != 0) {
        calls +=
            (calls.empty() ? "" : ", ") + std::string(KindName(kind)) + " " + std::to_string(count);
      }
    }
    std::printf("%-28s %6llu %8llu %9llu  %s\n", operation.m_name,
                static_cast<unsigned long long>(tally.m_cases),
                static_cast<unsigned long long>(tally.m_reportedFailures),
                static_cast<unsigned long long>(tally.m_recovered), calls.c_str());
  }
  std::printf("%.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}
