#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>

// What the windows learn from an X11 window manager through its properties. Kept apart because
// the X headers define macros (None, Status, ...) that clash with ordinary names elsewhere.

// The widths of the frame that the window manager will draw around `window` (realized, not yet
// shown): left, right, top (caption included) and bottom. Asked of the window manager before
// the window is shown (_NET_REQUEST_FRAME_EXTENTS), so that the window can be given its outer
// size at once; resizing it after it has appeared leaves unpainted strips in an opener whose
// page waits in dialog_open. Nothing without an X11 window manager that answers the request
// within `timeoutMs` milliseconds. Dispatches messages while it waits.
std::optional<GtkBorder> RequestFrameExtents(GtkWidget* window, int timeoutMs = 500);

// True when the window manager keeps _NET_ACTIVE_WINDOW, the window it has activated.
bool WindowManagerReportsActiveWindow(GdkScreen* screen);
// True when that window belongs to another application (not to this process).
bool AnotherApplicationIsActive(GdkScreen* screen);
// Calls `onChange` from the main loop whenever the window manager activates another window.
// For the rest of the run: once per process.
void WatchActiveWindow(GdkScreen* screen, std::function<void()> onChange);
