#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/system_call_faults.h"

// One folder's files and folders, by path inside it: a file's bytes, a folder's name ending
// with "/", a socket's "(socket)". The run log's "hh:mm:ss", the time in a task report, the
// entries' times in a ZIP archive and the file named by a resume record's side file are masked,
// so that two runs compare alike.
using CFolderState = std::map<std::string, std::string>;
CFolderState StateOf(const std::filesystem::path& folder);

// What an operation answered.
struct COutcome {
  bool m_succeeded = false;
  // The error report's text when it failed; empty when the method reports nothing.
  std::string m_failureText;
  // False when the method's callbacks contradict its answer (a copy's end after a failure).
  bool m_callbacksAgree = true;
};

// One row of the table: an operation on the files of one folder.
struct CAnomalyOperation {
  const char* m_name;
  // Empties nothing; makes the files the operation finds in `folder` (which starts empty).
  std::function<void(const std::filesystem::path& folder)> m_prepare;
  std::function<COutcome()> m_run;
  // False for a method that by design drops its failures silently (the run log).
  bool m_reportsFailures = true;
  // For work that keeps what it has done when it fails (a download's part of its target): true
  // for a state that a run may leave besides the state before and the one intended. After a
  // failure, the same run without faults must then end in the state intended.
  std::function<bool(const CFolderState& after)> m_alsoAcceptable = {};
  // False for an operation whose work leaves no file changed (it hands over to a process that
  // runs); its answer alone then tells whether it was done.
  bool m_changesFiles = true;
};

// What the driver did with one row.
struct CAnomalyTally {
  std::map<platform::SystemCallKind, std::uint64_t> m_calls;  // by kind, from the counting run
  std::uint64_t m_cases = 0;
  std::uint64_t m_reportedFailures = 0;
  std::uint64_t m_recovered = 0;  // the fault was met and the work still done
};

// The errors a call of `kind` can meet, EINTR included.
std::vector<int> ErrorsFor(platform::SystemCallKind kind);
const char* KindName(platform::SystemCallKind kind);

// Runs `operation` in `folder` once per kind to count its calls, then once for every call of
// every kind and every error that call can meet, checking after each run that nothing is lost,
// that a failure is reported and that the operation then goes on. Failures are GoogleTest
// failures, traced with the row, the call and the error.
CAnomalyTally RunAnomalies(const CAnomalyOperation& operation, const std::filesystem::path& folder);

// Runs every row of `operations` in `folder` and prints a line of its tally for each: cases,
// failures reported, faults met with the work still done, and the calls counted by kind.
void RunAnomalyTable(const std::vector<CAnomalyOperation>& operations,
                     const std::filesystem::path& folder);
