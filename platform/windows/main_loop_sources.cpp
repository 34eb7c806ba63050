#include "platform/main_loop_sources.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/message_loop.h"
#include "platform/windows/main_loop_window.h"

namespace platform {

struct CMainLoopSourceId {
  static CMainLoopSource Of(unsigned id) { return CMainLoopSource(id); }
};

namespace {

// What a source is, by the id its object holds: a timer of the main loop's window, or an entry
// in the list of end-request watches.
struct CSource {
  enum class Kind { Once, Every, EndRequest } m_kind;
  // Shared, so that a closure that removes its own source runs to its end.
  std::shared_ptr<std::function<void()>> m_closure;
};

struct CSources {
  std::mutex m_lock;  // the console's handler thread reads the end-request watches
  std::map<unsigned, CSource> m_byId;
  unsigned m_lastId = 0;
};

CSources& Sources() {
  static CSources sources;
  return sources;
}

unsigned AddSource(CSource source) {
  CSources& sources = Sources();
  std::lock_guard lock(sources.m_lock);
  const unsigned id = ++sources.m_lastId;
  sources.m_byId.emplace(id, std::move(source));
  return id;
}

CMainLoopSource StartTimer(CSource::Kind kind, std::chrono::milliseconds delay,
                           std::function<void()> closure) {
  const unsigned id =
      AddSource({kind, std::make_shared<std::function<void()>>(std::move(closure))});
  // USER_TIMER_MINIMUM is 10 ms: a shorter delay is rounded up by the system anyway.
  const auto milliseconds = static_cast<UINT>(std::max<long long>(delay.count(), 0));
  SetTimer(MainLoopWindow(), id, milliseconds, nullptr);
  return CMainLoopSourceId::Of(id);
}

// The console's control events arrive on a thread of their own: the watches' closures are posted
// to the main loop, and the event counts as handled. For a closed console, a logoff or a
// shutdown the system ends the process as soon as the handler returns, so the handler returns
// only once the closures have run, or after kEndEventWait: the system allows a closed console
// 5 s before it ends the process anyway.
constexpr DWORD kEndEventWait = 4500;

BOOL WINAPI OnConsoleControl(DWORD event) {
  std::vector<std::shared_ptr<std::function<void()>>> closures;
  {
    CSources& sources = Sources();
    std::lock_guard lock(sources.m_lock);
    for (const auto& [id, source] : sources.m_byId) {
      if (source.m_kind == CSource::Kind::EndRequest) {
        closures.push_back(source.m_closure);
      }
    }
  }
  if (closures.empty()) {
    return FALSE;
  }
  // Shared with the posted closure, which may run after the handler has given up waiting.
  std::shared_ptr<void> ran(CreateEventW(nullptr, TRUE, FALSE, nullptr), [](HANDLE event) {
    if (event != nullptr) {
      CloseHandle(event);
    }
  });
  PostToMainLoop([closures, ran] {
    for (const auto& closure : closures) {
      (*closure)();
    }
    if (ran != nullptr) {
      SetEvent(ran.get());
    }
  });
  const bool ending =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (ending && ran != nullptr) {
    WaitForSingleObject(ran.get(), kEndEventWait);
  }
  return TRUE;
}

}  // namespace

void RunTimerSource(UINT_PTR id) {
  std::shared_ptr<std::function<void()>> closure;
  {
    CSources& sources = Sources();
    std::lock_guard lock(sources.m_lock);
    auto found = sources.m_byId.find(static_cast<unsigned>(id));
    if (found == sources.m_byId.end()) {
      return;
    }
    closure = found->second.m_closure;
    if (found->second.m_kind == CSource::Kind::Once) {
      KillTimer(MainLoopWindow(), id);
      sources.m_byId.erase(found);
    }
  }
  (*closure)();
}

CMainLoopSource::CMainLoopSource(CMainLoopSource&& other) noexcept : m_id(other.m_id) {
  other.m_id = 0;
}

CMainLoopSource& CMainLoopSource::operator=(CMainLoopSource&& other) noexcept {
  if (this != &other) {
    Remove();
    m_id = other.m_id;
    other.m_id = 0;
  }
  return *this;
}

CMainLoopSource::~CMainLoopSource() {
  Remove();
}

void CMainLoopSource::Remove() {
  if (m_id == 0) {
    return;
  }
  CSources& sources = Sources();
  std::lock_guard lock(sources.m_lock);
  // A one-shot timer that has run is gone already.
  if (auto found = sources.m_byId.find(m_id); found != sources.m_byId.end()) {
    if (found->second.m_kind != CSource::Kind::EndRequest) {
      KillTimer(MainLoopWindow(), m_id);
    }
    sources.m_byId.erase(found);
  }
  m_id = 0;
}

CMainLoopSource RunOnceAfter(std::chrono::milliseconds delay, std::function<void()> closure) {
  return StartTimer(CSource::Kind::Once, delay, std::move(closure));
}

CMainLoopSource RunEvery(std::chrono::milliseconds interval, std::function<void()> closure) {
  return StartTimer(CSource::Kind::Every, interval, std::move(closure));
}

std::vector<CMainLoopSource> WatchForEndRequests(const std::function<void()>& onRequest) {
  // Ctrl+C, Ctrl+Break, the console closed, the user logging off or the system shutting down.
  static const bool installed = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
  (void)installed;
  std::vector<CMainLoopSource> sources;
  sources.push_back(CMainLoopSourceId::Of(
      AddSource({CSource::Kind::EndRequest, std::make_shared<std::function<void()>>(onRequest)})));
  return sources;
}

}  // namespace platform
