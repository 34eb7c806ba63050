#pragma once

#include <glib.h>

#include <functional>

#include "platform/main_loop_sources.h"

// What the sources that GLib's main loop keeps for the platform share.
namespace platform {

// A source object for the id that the main loop gave a source attached there.
struct CMainLoopSourceId {
  static CMainLoopSource Of(unsigned id) { return CMainLoopSource(id); }
};

// Frees a source's closure (a std::function<void()> made with new) when the loop drops it.
inline void DeleteClosure(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace platform
