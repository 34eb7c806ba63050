#include "common/gtk/app_icon.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <initializer_list>

namespace {

// "Fetch into here".
void DrawDownloadSign(cairo_t* cr, double s) {
  // The arrow: a shaft and a head.
  cairo_rectangle(cr, s * 0.42, s * 0.16, s * 0.16, s * 0.30);
  cairo_fill(cr);
  cairo_move_to(cr, s * 0.24, s * 0.44);
  cairo_line_to(cr, s * 0.76, s * 0.44);
  cairo_line_to(cr, s * 0.50, s * 0.70);
  cairo_close_path(cr);
  cairo_fill(cr);
  // The tray.
  cairo_set_line_width(cr, s >= 32 ? s * 0.08 : 2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, s * 0.22, s * 0.68);
  cairo_line_to(cr, s * 0.22, s * 0.80);
  cairo_line_to(cr, s * 0.78, s * 0.80);
  cairo_line_to(cr, s * 0.78, s * 0.68);
  cairo_stroke(cr);
}

// "A page to work in": a window outline, its title bar, a side pane and a main pane.
void DrawControlCenterSign(cairo_t* cr, double s) {
  const double line = s >= 32 ? s * 0.06 : 1.5;
  cairo_set_line_width(cr, line);
  cairo_rectangle(cr, s * 0.18, s * 0.20, s * 0.64, s * 0.60);
  cairo_stroke(cr);
  cairo_rectangle(cr, s * 0.18, s * 0.20, s * 0.64, s * 0.14);
  cairo_fill(cr);
  cairo_rectangle(cr, s * 0.26, s * 0.42, s * 0.14, s * 0.30);
  cairo_fill(cr);
  cairo_rectangle(cr, s * 0.46, s * 0.42, s * 0.28, s * 0.12);
  cairo_fill(cr);
  cairo_rectangle(cr, s * 0.46, s * 0.60, s * 0.28, s * 0.12);
  cairo_fill(cr);
}

}  // namespace

void DrawApplicationIcon(cairo_t* cr, double s, AppIconSign sign) {
  const double radius = s * 0.18;
  const double inset = s * 0.04;
  cairo_new_sub_path(cr);
  cairo_arc(cr, s - inset - radius, inset + radius, radius, -G_PI / 2, 0);
  cairo_arc(cr, s - inset - radius, s - inset - radius, radius, 0, G_PI / 2);
  cairo_arc(cr, inset + radius, s - inset - radius, radius, G_PI / 2, G_PI);
  cairo_arc(cr, inset + radius, inset + radius, radius, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, s);
  cairo_pattern_add_color_stop_rgb(fill, 0, 0.20, 0.55, 0.90);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0.08, 0.33, 0.66);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);

  cairo_set_source_rgb(cr, 1, 1, 1);
  if (sign == AppIconSign::Download) {
    DrawDownloadSign(cr, s);
  } else {
    DrawControlCenterSign(cr, s);
  }
}

GdkPixbuf* CreateApplicationIcon(int size, AppIconSign sign) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  DrawApplicationIcon(cr, size, sign);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

GList* CreateApplicationIcons(AppIconSign sign) {
  GList* icons = nullptr;
  for (int size : {48, 32, 16}) {
    if (GdkPixbuf* icon = CreateApplicationIcon(size, sign)) {
      icons = g_list_append(icons, icon);
    }
  }
  return icons;
}
