#pragma once

#include <cstdint>

// A window that receives the private messages posted to it (the copy's progress messages go to
// the main window). The messages arrive through the main loop, never inside the call that posts
// them.
class IMessageTarget {
 public:
  virtual ~IMessageTarget() = default;
  virtual void OnPostedMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) = 0;
};
