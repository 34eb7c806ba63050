#pragma once

#include <chrono>
#include <functional>
#include <vector>

// Event sources on the main loop of the user-interface thread, removed when the object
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
  friend struct CMainLoopSourceId;  // the backends' access to the main loop's id of the source
  explicit CMainLoopSource(unsigned id) : m_id(id) {}
  unsigned m_id = 0;
};

// Runs `closure` once after `delay`.
CMainLoopSource RunOnceAfter(std::chrono::milliseconds delay, std::function<void()> closure);

// Runs `closure` every `interval` until the source is removed.
CMainLoopSource RunEvery(std::chrono::milliseconds interval, std::function<void()> closure);

// Runs `onRequest` from the main loop (nested loops included) whenever the process is asked from
// outside to end, instead of ending it there: on Linux SIGTERM (a session ending, kill), SIGINT
// (Ctrl+C) or SIGHUP (its terminal closed).
std::vector<CMainLoopSource> WatchForEndRequests(const std::function<void()>& onRequest);

}  // namespace platform
