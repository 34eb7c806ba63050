#pragma once

#include <cstdint>
#include <vector>

// A small vector picture, as the application icons are drawn: filled outlines, each with a
// plain colour or a top-to-bottom gradient, painted one over the other. It turns into pixels
// here, on any system, and into a cairo drawing where the toolkit has one (the scalable menu
// icon), so every form of an icon comes from one drawing.

struct CIconColor {
  double m_red = 0, m_green = 0, m_blue = 0;  // 0 to 1
};

// A plain colour, or a linear gradient from m_top at y = m_topY to m_bottom at y = m_bottomY
// (the colour of the nearer end beyond them).
struct CIconPaint {
  CIconColor m_top;
  CIconColor m_bottom;
  double m_topY = 0, m_bottomY = 0;

  static CIconPaint Plain(CIconColor color) { return {color, color, 0, 0}; }
  bool IsPlain() const;
  CIconColor At(double y) const;
};

// One step of an outline; coordinates in pixels, y downwards.
struct CIconPathStep {
  enum class Kind {
    MoveTo,  // starts a closed part of the outline at (m_x, m_y)
    LineTo,  // a straight edge to (m_x, m_y)
    // An arc of the circle around (m_x, m_y) with m_radius from the angle m_from to m_to
    // (radians, growing clockwise on screen), joined to the outline by a straight edge.
    Arc,
    Close,  // back to the part's start
  };
  Kind m_kind = Kind::MoveTo;
  double m_x = 0, m_y = 0;
  double m_radius = 0, m_from = 0, m_to = 0;
};

// An outline filled by the non-zero rule (parts drawn the same way round add up; a part drawn
// the other way round cuts a hole) with its paint.
struct CIconShape {
  std::vector<CIconPathStep> m_path;
  CIconPaint m_paint;

  // The outline's parts, for drawing code to add one after the other.
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Arc(double x, double y, double radius, double from, double to);
  void Close();
  // A rectangle drawn clockwise, or anticlockwise (a hole in what surrounds it).
  void Rectangle(double x, double y, double width, double height, bool hole = false);
  void Circle(double x, double y, double radius);
};

// A pixel with its colour not multiplied by its alpha.
struct CIconPixel {
  std::uint8_t m_red = 0, m_green = 0, m_blue = 0, m_alpha = 0;
  bool operator==(const CIconPixel&) const = default;
};

// The shapes painted in order on a transparent `size` × `size` square, edges smoothed: rows top
// to bottom, each left to right.
std::vector<CIconPixel> PaintIconShapes(const std::vector<CIconShape>& shapes, int size);
