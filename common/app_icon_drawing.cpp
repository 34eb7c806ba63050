#include "common/app_icon_drawing.h"

#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr CIconColor kWhite = {1, 1, 1};

CIconShape WhiteShape() {
  CIconShape shape;
  shape.m_paint = CIconPaint::Plain(kWhite);
  return shape;
}

// A line of `width` along the open polyline a-b-c-d, as a stroke draws it with mitred corners
// and round ends; the polyline runs down, across and up again.
CIconShape TrayStroke(double ax, double ay, double bx, double by, double cx, double width) {
  const double h = width / 2;
  CIconShape shape = WhiteShape();
  shape.Rectangle(ax - h, ay, width, by + h - ay);
  shape.Rectangle(bx - h, by - h, cx - bx + width, width);
  shape.Rectangle(cx - h, ay, width, by + h - ay);
  shape.Circle(ax, ay, h);
  shape.Circle(cx, ay, h);
  return shape;
}

// "Fetch into here".
void DrawDownloadSign(std::vector<CIconShape>& shapes, double s) {
  // The arrow: a shaft and a head.
  CIconShape shaft = WhiteShape();
  shaft.Rectangle(s * 0.42, s * 0.16, s * 0.16, s * 0.30);
  shapes.push_back(shaft);
  CIconShape head = WhiteShape();
  head.MoveTo(s * 0.24, s * 0.44);
  head.LineTo(s * 0.76, s * 0.44);
  head.LineTo(s * 0.50, s * 0.70);
  head.Close();
  shapes.push_back(head);
  // The tray.
  shapes.push_back(
      TrayStroke(s * 0.22, s * 0.68, s * 0.22, s * 0.80, s * 0.78, s >= 32 ? s * 0.08 : 2));
}

// "A page to work in": a window outline, its title bar, a side pane and a main pane.
void DrawControlCenterSign(std::vector<CIconShape>& shapes, double s) {
  const double line = s >= 32 ? s * 0.06 : 1.5;
  const double h = line / 2;
  CIconShape outline = WhiteShape();
  outline.Rectangle(s * 0.18 - h, s * 0.20 - h, s * 0.64 + line, s * 0.60 + line);
  outline.Rectangle(s * 0.18 + h, s * 0.20 + h, s * 0.64 - line, s * 0.60 - line, true);
  shapes.push_back(outline);
  const double panes[][4] = {{0.18, 0.20, 0.64, 0.14},
                             {0.26, 0.42, 0.14, 0.30},
                             {0.46, 0.42, 0.28, 0.12},
                             {0.46, 0.60, 0.28, 0.12}};
  for (const auto& pane : panes) {
    CIconShape shape = WhiteShape();
    shape.Rectangle(s * pane[0], s * pane[1], s * pane[2], s * pane[3]);
    shapes.push_back(shape);
  }
}

}  // namespace

std::vector<CIconShape> DrawApplicationIconShapes(double s, AppIconSign sign) {
  std::vector<CIconShape> shapes;
  // The tile: a rounded square with a blue gradient from top to bottom.
  const double radius = s * 0.18;
  const double inset = s * 0.04;
  CIconShape tile;
  tile.Arc(s - inset - radius, inset + radius, radius, -kPi / 2, 0);
  tile.Arc(s - inset - radius, s - inset - radius, radius, 0, kPi / 2);
  tile.Arc(inset + radius, s - inset - radius, radius, kPi / 2, kPi);
  tile.Arc(inset + radius, inset + radius, radius, kPi, 3 * kPi / 2);
  tile.Close();
  tile.m_paint = {{0.20, 0.55, 0.90}, {0.08, 0.33, 0.66}, 0, s};
  shapes.push_back(tile);

  if (sign == AppIconSign::Download) {
    DrawDownloadSign(shapes, s);
  } else {
    DrawControlCenterSign(shapes, s);
  }
  return shapes;
}

std::vector<CIconPixel> PaintApplicationIcon(int size, AppIconSign sign) {
  return PaintIconShapes(DrawApplicationIconShapes(size, sign), size);
}
