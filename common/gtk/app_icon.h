#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include "common/app_icon_drawing.h"

// The application icons (common/app_icon_drawing.h) in the toolkit's forms.

// Draws the icon's shapes into the square (0, 0)-(size, size) of `cr`, on any cairo surface:
// the scalable menu icon (SVG) is this drawing.
void DrawApplicationIcon(cairo_t* cr, double size, AppIconSign sign);

// The icon painted at `size` × `size` pixels; the caller owns the reference.
GdkPixbuf* CreateApplicationIcon(int size, AppIconSign sign);

// The icon painted in the sizes of kAppIconSizes: a list of GdkPixbuf references that the
// caller frees with g_list_free_full(list, g_object_unref).
GList* CreateApplicationIcons(AppIconSign sign);
