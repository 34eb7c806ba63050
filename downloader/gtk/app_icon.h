#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

// The application icon, drawn at start-up in the sizes 48, 32 and 16 pixels: a list of
// GdkPixbuf references that the caller frees with g_list_free_full(list, g_object_unref).
GList* CreateApplicationIcons();
