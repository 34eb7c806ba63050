#pragma once

#include <gtk/gtk.h>

#include <optional>

// The widths of the frame that the window manager will draw around `window` (realized, not yet
// shown): left, right, top (caption included) and bottom. Asked of the window manager before
// the window is shown (_NET_REQUEST_FRAME_EXTENTS), so that the window can be given its outer
// size at once; resizing it after it has appeared leaves unpainted strips in an opener whose
// page waits in dialog_open. Nothing without an X11 window manager that answers the request
// within `timeoutMs` milliseconds. Dispatches messages while it waits.
std::optional<GtkBorder> RequestFrameExtents(GtkWidget* window, int timeoutMs = 500);
