#pragma once

#include <gtk/gtk.h>

// Whether the frame offers sizing.
enum class FrameSizing { Fixed, Resizable };

// Asks the window manager for a frame with a caption, a close box and a window menu, with a
// sizing border only for FrameSizing::Resizable, and without minimise or maximise boxes (the
// Motif hints, through GDK). `window` must be realized.
//
// Openbox 3.6.1 (Debian 12) takes the border, caption and sizing from these hints but lets them
// remove no box: read with xprop, the main window's _NET_WM_ALLOWED_ACTIONS still holds
// MINIMIZE and MAXIMIZE_HORZ/VERT. A fixed window loses maximise all the same, through its equal
// minimum and maximum size, but keeps minimise. Nothing here fights that after the fact (undoing
// a maximise or a minimise would fight the window manager). This note can go once openbox drops
// the boxes for these hints; the hints stay for the window managers that honour them.
void AskForFrameWithoutMinimiseOrMaximise(GtkWidget* window, FrameSizing sizing);
