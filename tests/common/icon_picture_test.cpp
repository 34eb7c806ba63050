// The icons' own painting: what the window icons of both systems and the Windows icon files
// are made of.
#include "common/icon_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "common/app_icon_drawing.h"

namespace {

constexpr CIconColor kRed = {1, 0, 0};

CIconPixel At(const std::vector<CIconPixel>& pixels, int size, int x, int y) {
  return pixels[static_cast<std::size_t>(y * size + x)];
}

TEST(PaintIconShapes, FillsByTheNonZeroRuleWithSmoothEdges) {
  constexpr int kSize = 8;
  struct Case {
    const char* m_what;
    std::function<void(CIconShape&)> m_draw;
    // Expected alpha of the pixel (x, y).
    std::function<int(int x, int y)> m_alpha;
  } kCases[] = {
      {"a square on pixel edges covers its pixels whole and nothing else",
       [](CIconShape& s) { s.Rectangle(2, 2, 4, 4); },
       [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6 ? 255 : 0; }},
      {"an edge through the middle of pixels covers half of each",
       [](CIconShape& s) { s.Rectangle(2.5, 0, 3, 8); },
       [](int x, int) { return x == 2 || x == 5 ? 128 : (x > 2 && x < 5 ? 255 : 0); }},
      {"a part drawn the other way round cuts a hole",
       [](CIconShape& s) {
         s.Rectangle(0, 0, 8, 8);
         s.Rectangle(2, 2, 4, 4, true);
       },
       [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6 ? 0 : 255; }},
      {"parts drawn the same way round add up where they overlap",
       [](CIconShape& s) {
         s.Rectangle(0, 0, 6, 8);
         s.Rectangle(2, 0, 6, 8);
       },
       [](int, int) { return 255; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    CIconShape shape;
    shape.m_paint = CIconPaint::Plain(kRed);
    c.m_draw(shape);
    const auto pixels = PaintIconShapes({shape}, kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const CIconPixel pixel = At(pixels, kSize, x, y);
        ASSERT_NEAR(pixel.m_alpha, c.m_alpha(x, y), 1) << x << "," << y;
        if (pixel.m_alpha != 0) {
          EXPECT_EQ(pixel.m_red, 255);
          EXPECT_EQ(pixel.m_green, 0);
        }
      }
    }
  }
}

TEST(PaintIconShapes, ACircleCoversItsAreaAndAGradientRunsFromTopToBottom) {
  constexpr int kSize = 40;
  CIconShape circle;
  circle.m_paint = CIconPaint::Plain(kRed);
  circle.Circle(20, 20, 15);
  double covered = 0;
  for (const CIconPixel& pixel : PaintIconShapes({circle}, kSize)) {
    covered += pixel.m_alpha / 255.0;
  }
  EXPECT_NEAR(covered, std::numbers::pi * 15 * 15, 3);

  CIconShape square;
  square.m_paint = {{0, 0, 0}, {1, 1, 1}, 0, kSize};
  square.Rectangle(0, 0, kSize, kSize);
  const auto pixels = PaintIconShapes({square}, kSize);
  EXPECT_EQ(At(pixels, kSize, 5, 0).m_red, 3) << "0.5 of 40 from black";
  EXPECT_EQ(At(pixels, kSize, 5, kSize - 1).m_red, 252);
  EXPECT_EQ(At(pixels, kSize, 5, 20).m_red, At(pixels, kSize, 30, 20).m_red) << "only y counts";
}

TEST(PaintApplicationIcon, EachSizeIsATileWithItsWhiteSign) {
  struct Case {
    AppIconSign m_sign;
    double m_signX, m_signY;  // a point of the sign, as a fraction of the size
  } kCases[] = {
      {AppIconSign::Download, 0.50, 0.30},       // the arrow's shaft
      {AppIconSign::ControlCenter, 0.50, 0.27},  // the title bar
  };
  for (const auto& c : kCases) {
    for (int size : kAppIconSizes) {
      SCOPED_TRACE(size);
      const auto pixels = PaintApplicationIcon(size, c.m_sign);
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
      EXPECT_EQ(At(pixels, size, 0, 0).m_alpha, 0) << "the tile's corners are round";
      const CIconPixel tile = At(pixels, size, size / 10, size / 2);
      EXPECT_EQ(tile.m_alpha, 255);
      EXPECT_GT(tile.m_blue, tile.m_red + 60) << "a blue tile";
      const int x = static_cast<int>(c.m_signX * size), y = static_cast<int>(c.m_signY * size);
      EXPECT_EQ(At(pixels, size, x, y), (CIconPixel{255, 255, 255, 255})) << "the white sign";
    }
  }
}

}  // namespace
