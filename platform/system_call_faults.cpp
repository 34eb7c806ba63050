/*
 * Keeps one fault plan in process-wide atomics: the constructor fills it in and arms it,
 * FailsByPlan counts the matching calls and fails the chosen one, and the destructor only disarms,
 * leaving the counts in place.
 */
#include "platform/system_call_faults.h"

namespace platform {

namespace system_call_seam {

std::atomic<bool> g_armed{false};

namespace {

// The armed plan. Atomics, since the calls it counts may come from any thread (a worker thread
// writes the downloader's files).
std::atomic<SystemCallKind> g_kind{SystemCallKind::Any};
std::atomic<std::uint64_t> g_failAt{0};
std::atomic<int> g_error{0};
std::atomic<std::uint64_t> g_calls{0};
std::atomic<bool> g_fired{false};
std::atomic<SystemCallKind> g_firedKind{SystemCallKind::Any};

}  // namespace

bool FailsByPlan(SystemCallKind kind, int& error) {
  const SystemCallKind planned = g_kind.load();
  if (planned != SystemCallKind::Any && planned != kind) {
    return false;
  }
  // The increment gives each counted call its own number, even across threads, so at most one
  // equals the planned one; 0 is never reached, since counting starts at 1.
  const std::uint64_t number = ++g_calls;
  if (number != g_failAt.load()) {
    return false;
  }
  error = g_error.load();
  g_firedKind = kind;
  // Set after the kind, so a thread that sees Fired() true also reads the kind that belongs to it.
  g_fired = true;
  return true;
}

}  // namespace system_call_seam

using namespace system_call_seam;

CSystemCallFaults::CSystemCallFaults(SystemCallKind kind, std::uint64_t failAt, int error) {
  g_kind = kind;
  g_failAt = failAt;
  g_error = error;
  g_calls = 0;
  g_fired = false;
  g_firedKind = SystemCallKind::Any;
  g_armed = true;
}

CSystemCallFaults::~CSystemCallFaults() {
  g_armed = false;
}

std::uint64_t CSystemCallFaults::Calls() const {
  return g_calls.load();
}

bool CSystemCallFaults::Fired() const {
  return g_fired.load();
}

SystemCallKind CSystemCallFaults::FiredKind() const {
  return g_firedKind.load();
}

}  // namespace platform
