#include "platform/main_loop_sources.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>

#include "platform/posix/main_loop_source_id.h"

namespace platform {

namespace {

gboolean OnSignal(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_CONTINUE;
}

gboolean OnTimeout(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

gboolean OnInterval(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_CONTINUE;
}

}  // namespace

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
  if (m_id != 0) {
    // A one-shot source that has run is gone already; removing it again would warn.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, m_id)) {
      g_source_destroy(source);
    }
    m_id = 0;
  }
}

CMainLoopSource RunOnceAfter(std::chrono::milliseconds delay, std::function<void()> closure) {
  unsigned id = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), OnTimeout,
                                   new std::function<void()>(std::move(closure)), DeleteClosure);
  return CMainLoopSourceId::Of(id);
}

CMainLoopSource RunEvery(std::chrono::milliseconds interval, std::function<void()> closure) {
  unsigned id =
      g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(interval.count()), OnInterval,
                         new std::function<void()>(std::move(closure)), DeleteClosure);
  return CMainLoopSourceId::Of(id);
}

namespace {

// Runs `onSignal` from the main loop (nested loops included) whenever the process receives
// `signalNumber`, instead of the signal's default action, for as long as the source lives.
CMainLoopSource WatchForSignal(int signalNumber, std::function<void()> onSignal) {
  GSource* source = g_unix_signal_source_new(signalNumber);
  // A signal during a pending call (a copy, a modal window) must still be seen there.
  g_source_set_can_recurse(source, TRUE);
  g_source_set_callback(source, OnSignal, new std::function<void()>(std::move(onSignal)),
                        DeleteClosure);
  unsigned id = g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  return CMainLoopSourceId::Of(id);
}

}  // namespace

std::vector<CMainLoopSource> WatchForEndRequests(const std::function<void()>& onRequest) {
  std::vector<CMainLoopSource> sources;
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    sources.push_back(WatchForSignal(signalNumber, onRequest));
  }
  return sources;
}

}  // namespace platform
