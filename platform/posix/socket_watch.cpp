#include "platform/posix/socket_watch.h"

#include <glib-unix.h>
#include <glib.h>

#include "platform/posix/main_loop_source_id.h"
#include "platform/posix/socket_handle.h"

namespace platform {

namespace {

gboolean OnDescriptorReady(gint, GIOCondition, gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_CONTINUE;
}

// Runs `onReady` whenever the socket meets `condition` (or fails, or its peer goes).
CMainLoopSource WatchSocket(const CSocket& socket, GIOCondition condition, bool canRecurse,
                            std::function<void()> onReady) {
  GSource* source = g_unix_fd_source_new(
      CSocketHandle::Of(socket), static_cast<GIOCondition>(condition | G_IO_HUP | G_IO_ERR));
  g_source_set_can_recurse(source, canRecurse);
  g_source_set_callback(source, G_SOURCE_FUNC(OnDescriptorReady),
                        new std::function<void()>(std::move(onReady)), DeleteClosure);
  unsigned id = g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  return CMainLoopSourceId::Of(id);
}

}  // namespace

CMainLoopSource WatchForInput(const CSocket& socket, std::function<void()> onInput) {
  // Without recursion a nested call on the same descriptor would wait until the outer call
  // returned: the two would deadlock.
  return WatchSocket(socket, G_IO_IN, true, std::move(onInput));
}

CMainLoopSource WatchForOutput(const CSocket& socket, std::function<void()> onRoom) {
  return WatchSocket(socket, G_IO_OUT, false, std::move(onRoom));
}

}  // namespace platform
