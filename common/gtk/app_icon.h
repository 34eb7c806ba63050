#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

// The programs' application icons: one blue tile, each program with its own white sign on it.
enum class AppIconSign {
  Download,       // the downloader: an arrow pointing down onto a tray
  ControlCenter,  // the control center: a window with a title bar and two panes
};

// The icon drawn in the sizes 48, 32 and 16 pixels: a list of GdkPixbuf references that the
// caller frees with g_list_free_full(list, g_object_unref).
GList* CreateApplicationIcons(AppIconSign sign);
