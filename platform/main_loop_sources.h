#pragma once

#include <chrono>
#include <functional>
#include <vector>

// Event sources on the GLib main context of the user-interface thread, removed when the object
// goes. Their closures run from the main loop, including the nested loops of modal runs.
namespace platform {

class CMainLoopSource {
 public:
  CMainLoopSource() = default;
  CMainLoopSource(CMainLoopSource&& other) noexcept;
  CMainLoopSource& operator=(CMainLoopSource&& other) noexcept;
  CMainLoopSource(const CMainLoopSource&) = delete;
  CMainLoopSource& operator=(const CMainLoopSource&) = delete;
  ~CMainLoopSource();

  void Remove();
  bool IsActive() const { return m_id != 0; }

 private:
  friend CMainLoopSource WatchForInput(int, std::function<void()>);
  friend CMainLoopSource RunOnceAfter(std::chrono::milliseconds, std::function<void()>);
  friend CMainLoopSource RunEvery(std::chrono::milliseconds, std::function<void()>);
  friend CMainLoopSource WatchForSignal(int, std::function<void()>);
  explicit CMainLoopSource(unsigned id) : m_id(id) {}
  unsigned m_id = 0;
};

// Runs `onInput` whenever `descriptor` has data to read or has been closed by its peer. The
// closure may run again inside itself when it runs a nested loop: a bridge call that waits for
// the page must still see the page's nested calls arriving on the same descriptor.
CMainLoopSource WatchForInput(int descriptor, std::function<void()> onInput);

// Runs `closure` once after `delay`.
CMainLoopSource RunOnceAfter(std::chrono::milliseconds delay, std::function<void()> closure);

// Runs `closure` every `interval` until the source is removed.
CMainLoopSource RunEvery(std::chrono::milliseconds interval, std::function<void()> closure);

// Runs `onSignal` from the main loop (nested loops included) whenever the process receives
// `signalNumber` (SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2 or SIGWINCH), instead of the
// signal's default action, for as long as the source lives.
CMainLoopSource WatchForSignal(int signalNumber, std::function<void()> onSignal);

// Runs `onRequest` whenever the process is asked from outside to end: SIGTERM (a session
// ending, kill), SIGINT (Ctrl+C) or SIGHUP (its terminal closed).
std::vector<CMainLoopSource> WatchForEndRequests(const std::function<void()>& onRequest);

}  // namespace platform
