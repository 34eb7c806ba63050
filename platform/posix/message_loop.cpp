#include "platform/message_loop.h"

#include <glib.h>

namespace platform {

namespace {

gboolean RunClosure(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void DeleteClosure(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void PostToMainLoop(std::function<void()> closure) {
  // An idle source of default priority: sources of equal priority are dispatched in the order in
  // which they were attached, which keeps posted messages first in, first out.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunClosure, new std::function<void()>(std::move(closure)),
                        DeleteClosure);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void PumpMessages() {
  GMainContext* context = g_main_context_default();
  while (g_main_context_pending(context)) {
    g_main_context_iteration(context, FALSE);
  }
}

bool RunMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  GMainContext* context = g_main_context_default();
  bool timedOut = false;
  guint timer = 0;
  if (timeout != std::chrono::milliseconds::max()) {
    timer = g_timeout_add(
        static_cast<guint>(timeout.count()),
        [](gpointer flag) {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &timedOut);
  }
  while (!done() && !timedOut) {
    g_main_context_iteration(context, TRUE);
  }
  if (timer != 0 && !timedOut) {
    g_source_remove(timer);
  }
  return !timedOut || done();
}

}  // namespace platform
