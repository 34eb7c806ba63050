#include "common/icon_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct CPoint {
  double m_x, m_y;
};

// Sub-rows sampled per pixel row; across a row the covered part of each pixel is exact.
constexpr int kSubRows = 16;

// An arc as straight pieces that stray from it by at most this fraction of a pixel.
constexpr double kArcTolerance = 0.02;

void AddArcPoints(const CIconPathStep& arc, std::vector<CPoint>& part) {
  const double sweep = arc.m_to - arc.m_from;
  double pieces = 1;
  if (arc.m_radius > kArcTolerance) {
    const double step = 2 * std::acos(1 - kArcTolerance / arc.m_radius);
    pieces = std::max(1.0, std::ceil(std::abs(sweep) / step));
  }
  for (int i = 0; i <= static_cast<int>(pieces); ++i) {
    const double angle = arc.m_from + sweep * i / pieces;
    part.push_back(
        {arc.m_x + arc.m_radius * std::cos(angle), arc.m_y + arc.m_radius * std::sin(angle)});
  }
}

// The outline as closed polygons.
std::vector<std::vector<CPoint>> Flatten(const std::vector<CIconPathStep>& path) {
  std::vector<std::vector<CPoint>> parts;
  bool open = false;
  for (const CIconPathStep& step : path) {
    switch (step.m_kind) {
      case CIconPathStep::Kind::MoveTo:
        parts.push_back({{step.m_x, step.m_y}});
        open = true;
        break;
      case CIconPathStep::Kind::LineTo:
        if (!open) {
          parts.emplace_back();
          open = true;
        }
        parts.back().push_back({step.m_x, step.m_y});
        break;
      case CIconPathStep::Kind::Arc:
        if (!open) {
          parts.emplace_back();
          open = true;
        }
        AddArcPoints(step, parts.back());
        break;
      case CIconPathStep::Kind::Close:
        open = false;
        break;
    }
  }
  return parts;
}

struct CEdge {
  CPoint m_from, m_to;
  int m_direction;  // +1 downwards, -1 upwards
};

std::vector<CEdge> EdgesOf(const std::vector<std::vector<CPoint>>& parts) {
  std::vector<CEdge> edges;
  for (const auto& part : parts) {
    for (std::size_t i = 0; i < part.size(); ++i) {
      CPoint a = part[i];
      CPoint b = part[(i + 1) % part.size()];
      if (a.m_y == b.m_y) {
        continue;  // crossed by no row
      }
      edges.push_back(a.m_y < b.m_y ? CEdge{a, b, 1} : CEdge{b, a, -1});
    }
  }
  return edges;
}

// Adds `weight` times the part of each pixel of `row` that lies between x = `from` and `to`.
void AddSpan(std::vector<double>& row, double from, double to, double weight) {
  const double width = static_cast<double>(row.size());
  from = std::clamp(from, 0.0, width);
  to = std::clamp(to, 0.0, width);
  for (double x = std::floor(from); x < to; x += 1) {
    const double covered = std::min(to, x + 1) - std::max(from, x);
    row[static_cast<std::size_t>(x)] += covered * weight;
  }
}

// How much of each pixel of row `y` the outline covers, 0 to 1.
std::vector<double> RowCoverage(const std::vector<CEdge>& edges, int y, int size) {
  std::vector<double> row(static_cast<std::size_t>(size), 0.0);
  std::vector<std::pair<double, int>> crossings;
  for (int sub = 0; sub < kSubRows; ++sub) {
    const double sampleY = y + (sub + 0.5) / kSubRows;
    crossings.clear();
    for (const CEdge& edge : edges) {
      if (sampleY >= edge.m_from.m_y && sampleY < edge.m_to.m_y) {
        const double t = (sampleY - edge.m_from.m_y) / (edge.m_to.m_y - edge.m_from.m_y);
        crossings.emplace_back(edge.m_from.m_x + t * (edge.m_to.m_x - edge.m_from.m_x),
                               edge.m_direction);
      }
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      if (winding != 0) {
        AddSpan(row, crossings[i].first, crossings[i + 1].first, 1.0 / kSubRows);
      }
    }
  }
  for (double& covered : row) {
    covered = std::min(covered, 1.0);
  }
  return row;
}

// A colour with its alpha, the colour multiplied by it.
struct CPremultiplied {
  double m_red = 0, m_green = 0, m_blue = 0, m_alpha = 0;
};

std::uint8_t ToByte(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

}  // namespace

bool CIconPaint::IsPlain() const {
  return m_topY == m_bottomY;
}

CIconColor CIconPaint::At(double y) const {
  if (IsPlain()) {
    return m_top;
  }
  const double t = std::clamp((y - m_topY) / (m_bottomY - m_topY), 0.0, 1.0);
  return {m_top.m_red + t * (m_bottom.m_red - m_top.m_red),
          m_top.m_green + t * (m_bottom.m_green - m_top.m_green),
          m_top.m_blue + t * (m_bottom.m_blue - m_top.m_blue)};
}

void CIconShape::MoveTo(double x, double y) {
  m_path.push_back({CIconPathStep::Kind::MoveTo, x, y});
}

void CIconShape::LineTo(double x, double y) {
  m_path.push_back({CIconPathStep::Kind::LineTo, x, y});
}

void CIconShape::Arc(double x, double y, double radius, double from, double to) {
  m_path.push_back({CIconPathStep::Kind::Arc, x, y, radius, from, to});
}

void CIconShape::Close() {
  m_path.push_back({CIconPathStep::Kind::Close});
}

void CIconShape::Rectangle(double x, double y, double width, double height, bool hole) {
  MoveTo(x, y);
  if (hole) {
    LineTo(x, y + height);
    LineTo(x + width, y + height);
    LineTo(x + width, y);
  } else {
    LineTo(x + width, y);
    LineTo(x + width, y + height);
    LineTo(x, y + height);
  }
  Close();
}

void CIconShape::Circle(double x, double y, double radius) {
  Arc(x, y, radius, 0, 2 * std::numbers::pi);
  Close();
}

std::vector<CIconPixel> PaintIconShapes(const std::vector<CIconShape>& shapes, int size) {
  const std::size_t width = static_cast<std::size_t>(std::max(size, 0));
  std::vector<CPremultiplied> canvas(width * width);
  for (const CIconShape& shape : shapes) {
    const std::vector<CEdge> edges = EdgesOf(Flatten(shape.m_path));
    for (int y = 0; y < size; ++y) {
      const std::vector<double> coverage = RowCoverage(edges, y, size);
      const CIconColor color = shape.m_paint.At(y + 0.5);
      for (std::size_t x = 0; x < width; ++x) {
        const double a = coverage[x];
        CPremultiplied& pixel = canvas[static_cast<std::size_t>(y) * width + x];
        pixel.m_red = color.m_red * a + pixel.m_red * (1 - a);
        pixel.m_green = color.m_green * a + pixel.m_green * (1 - a);
        pixel.m_blue = color.m_blue * a + pixel.m_blue * (1 - a);
        pixel.m_alpha = a + pixel.m_alpha * (1 - a);
      }
    }
  }
  std::vector<CIconPixel> pixels(canvas.size());
  for (std::size_t i = 0; i < canvas.size(); ++i) {
    const CPremultiplied& p = canvas[i];
    if (p.m_alpha > 0) {
      pixels[i] = {ToByte(p.m_red / p.m_alpha), ToByte(p.m_green / p.m_alpha),
                   ToByte(p.m_blue / p.m_alpha), ToByte(p.m_alpha)};
    }
  }
  return pixels;
}
