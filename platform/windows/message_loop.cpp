#include "platform/message_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>

#include "platform/windows/main_loop_window.h"

namespace platform {

namespace {

// Runs at start-up on the main thread, before any worker exists: remembers that thread and gives
// it a message queue at once, so that a closure posted from a worker before the main loop's
// window exists still reaches it.
DWORD StartMainThread() {
  MSG unused;
  PeekMessageW(&unused, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  return GetCurrentThreadId();
}
const DWORD g_mainThreadId = StartMainThread();
std::atomic<HWND> g_window{nullptr};

// The closures posted and not run yet. One wake message at a time stands for all of them: each
// wake runs one closure and posts the next wake first, so a nested loop in the closure runs the
// rest in order and the system's queue never fills up with wakes.
struct CPostedClosures {
  std::mutex m_lock;
  std::deque<std::function<void()>> m_closures;
  bool m_wakePosted = false;
};

CPostedClosures& Posted() {
  static CPostedClosures posted;
  return posted;
}

// Called with the lock held.
void PostWake(CPostedClosures& posted) {
  // The window once it exists; before, the main thread's queue.
  if (g_window.load() == nullptr && GetCurrentThreadId() == g_mainThreadId) {
    MainLoopWindow();
  }
  const HWND target = g_window.load();
  posted.m_wakePosted = target != nullptr
                            ? PostMessageW(target, kRunPostedMessage, 0, 0) != 0
                            : PostThreadMessageW(g_mainThreadId, kRunPostedMessage, 0, 0) != 0;
}

void RunNextPosted() {
  std::function<void()> closure;
  {
    CPostedClosures& posted = Posted();
    std::lock_guard lock(posted.m_lock);
    posted.m_wakePosted = false;
    if (posted.m_closures.empty()) {
      return;
    }
    closure = std::move(posted.m_closures.front());
    posted.m_closures.pop_front();
    if (!posted.m_closures.empty()) {
      PostWake(posted);
    }
  }
  closure();
}

LRESULT CALLBACK MainLoopProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunPostedMessage:
      RunNextPosted();
      return 0;
    case WM_TIMER:
      RunTimerSource(wParam);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void Dispatch(const MSG& message) {
  if (message.hwnd == nullptr && message.message == kRunPostedMessage) {
    RunNextPosted();
    return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

DWORD MainLoopThreadId() {
  return g_mainThreadId;
}

HWND MainLoopWindow() {
  static const HWND window = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainLoopProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KestraneMainLoop";
    RegisterClassExW(&windowClass);
    const HWND made = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                                      HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    g_window.store(made);
    return made;
  }();
  return window;
}

void PostToMainLoop(std::function<void()> closure) {
  CPostedClosures& posted = Posted();
  std::lock_guard lock(posted.m_lock);
  posted.m_closures.push_back(std::move(closure));
  if (!posted.m_wakePosted) {
    PostWake(posted);
  }
}

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    Dispatch(message);
  }
}

bool RunMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const bool forever = timeout == std::chrono::milliseconds::max();
  const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + timeout;
  // A loop that waits is the main loop: from here on, closures go to its window.
  MainLoopWindow();
  while (!done()) {
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      Dispatch(message);
      continue;
    }
    DWORD wait = INFINITE;
    if (!forever) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        return done();
      }
      wait = static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  return true;
}

}  // namespace platform
