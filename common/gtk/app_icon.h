#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

// The programs' application icons: one blue tile, each program with its own white sign on it.
enum class AppIconSign {
  Download,       // the downloader: an arrow pointing down onto a tray
  ControlCenter,  // the control center: a window with a title bar and two panes
};

// Draws the icon into the square (0, 0)-(size, size) of `cr`, on any cairo surface: the windows'
// pixels and the exported menu icons (PNG and SVG) are this one drawing.
void DrawApplicationIcon(cairo_t* cr, double size, AppIconSign sign);

// The icon drawn at `size` × `size` pixels; the caller owns the reference.
GdkPixbuf* CreateApplicationIcon(int size, AppIconSign sign);

// The icon drawn in the sizes 48, 32 and 16 pixels: a list of GdkPixbuf references that the
// caller frees with g_list_free_full(list, g_object_unref).
GList* CreateApplicationIcons(AppIconSign sign);
