#pragma once

#include <cstdint>

// What the window's progress bar stores: the figures that the reports and the caption read back.
// Both are true KiB counts of 64 bits, however large the download; the position always stays
// within the range. The bar on screen scales them to its own range.
class CProgressBarModel {
 public:
  // Sets the range to 0 .. `upper` (0 for a negative one); a position beyond it is pulled in.
  void SetRange(std::int64_t upper);
  // Stores `position` clamped into the range.
  void SetPosition(std::int64_t position);

  std::int64_t Upper() const { return m_upper; }
  std::int64_t Position() const { return m_position; }

 private:
  // A fresh bar: 0 .. 100 at position 0.
  std::int64_t m_upper = 100;
  std::int64_t m_position = 0;
};
