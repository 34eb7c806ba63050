#pragma once

#include <cstdint>

// What the window's progress bar stores: the figures that the reports and the caption read back.
// The range is set with a 16-bit request, so only the low 16 bits of the upper limit are kept,
// and the position always stays within the range.
class CProgressBarModel {
 public:
  // Sets the range to 0 .. the low 16 bits of `upper`; a position beyond it is pulled in.
  void SetRange(std::int64_t upper);
  // Stores `position` clamped into the range.
  void SetPosition(std::int64_t position);

  int Upper() const { return m_upper; }
  int Position() const { return m_position; }

 private:
  // A fresh bar: 0 .. 100 at position 0.
  int m_upper = 100;
  int m_position = 0;
};
