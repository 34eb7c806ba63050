#include "common/gtk/app_icon.h"

#include <cairo.h>
#include <gdk/gdk.h>

#include <cstring>

void DrawApplicationIcon(cairo_t* cr, double size, AppIconSign sign) {
  for (const CIconShape& shape : DrawApplicationIconShapes(size, sign)) {
    cairo_new_path(cr);
    for (const CIconPathStep& step : shape.m_path) {
      switch (step.m_kind) {
        case CIconPathStep::Kind::MoveTo:
          cairo_move_to(cr, step.m_x, step.m_y);
          break;
        case CIconPathStep::Kind::LineTo:
          cairo_line_to(cr, step.m_x, step.m_y);
          break;
        case CIconPathStep::Kind::Arc:
          cairo_arc(cr, step.m_x, step.m_y, step.m_radius, step.m_from, step.m_to);
          break;
        case CIconPathStep::Kind::Close:
          cairo_close_path(cr);
          // The next part starts where its own first step says.
          cairo_new_sub_path(cr);
          break;
      }
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const CIconPaint& paint = shape.m_paint;
    if (paint.IsPlain()) {
      cairo_set_source_rgb(cr, paint.m_top.m_red, paint.m_top.m_green, paint.m_top.m_blue);
      cairo_fill(cr);
    } else {
      cairo_pattern_t* fill = cairo_pattern_create_linear(0, paint.m_topY, 0, paint.m_bottomY);
      cairo_pattern_add_color_stop_rgb(fill, 0, paint.m_top.m_red, paint.m_top.m_green,
                                       paint.m_top.m_blue);
      cairo_pattern_add_color_stop_rgb(fill, 1, paint.m_bottom.m_red, paint.m_bottom.m_green,
                                       paint.m_bottom.m_blue);
      cairo_set_source(cr, fill);
      cairo_fill(cr);
      cairo_pattern_destroy(fill);
    }
  }
}

GdkPixbuf* CreateApplicationIcon(int size, AppIconSign sign) {
  const std::vector<CIconPixel> pixels = PaintApplicationIcon(size, sign);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  if (pixbuf == nullptr) {
    return nullptr;
  }
  // A pixbuf's rows may be padded; its pixels are RGBA bytes, not multiplied by alpha, as ours.
  static_assert(sizeof(CIconPixel) == 4);
  guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < size; ++y) {
    std::memcpy(rows + static_cast<std::ptrdiff_t>(y) * stride,
                pixels.data() + static_cast<std::ptrdiff_t>(y) * size,
                static_cast<std::size_t>(size) * sizeof(CIconPixel));
  }
  return pixbuf;
}

GList* CreateApplicationIcons(AppIconSign sign) {
  GList* icons = nullptr;
  for (int size : kAppIconSizes) {
    if (GdkPixbuf* icon = CreateApplicationIcon(size, sign)) {
      icons = g_list_append(icons, icon);
    }
  }
  return icons;
}
