#pragma once

#include <cstdint>
#include <string>

// What the run needs of its window: the progress bar (which also stores the figures that reports
// read back), the caption, the message box of a missing task folder, and the end of the run.
// Everything here is called on the window thread only. Texts are windows-1251.
class IDownloadWindow {
 public:
  virtual ~IDownloadWindow() = default;

  // Range 0 .. `upper` in KiB, kept whole whatever the bar on screen can show; the position
  // stays within it.
  virtual void SetProgressRange(std::int64_t upper) = 0;
  // Position clamped into the range.
  virtual void SetProgressPosition(std::int64_t position) = 0;
  virtual std::int64_t ProgressUpper() const = 0;
  virtual std::int64_t ProgressPosition() const = 0;

  virtual void SetCaption(const std::string& caption) = 0;
  // The run is under way: the window stays in sight, also where no task bar would show a
  // minimised one, but keeps out of the user's way.
  virtual void MoveOutOfTheWay() = 0;
  // Message box titled "Путь" with `text` and an OK button; returns once it is closed.
  virtual void ShowPathMessage(const std::string& text) = 0;
  // Destroys the window, which ends the run.
  virtual void Destroy() = 0;
};
