#pragma once

#include <cstdint>

#include "downloader/progress_bar_model.h"
#include "downloader/progress_window.h"

// What the progress windows of both toolkits share: the bar's figures (the model, which the
// reports read back, however few steps the bar on screen has), the destroyed state, and what the
// user's Stop, Enter or Escape and the session's end do to the run. A toolkit's window adds how
// its bar shows the figures and how its window goes.
class CProgressWindowBase : public IProgressWindow {
 public:
  void SetProgressRange(std::int64_t upper) final;
  void SetProgressPosition(std::int64_t position) final;
  std::int64_t ProgressUpper() const final { return m_bar.Upper(); }
  std::int64_t ProgressPosition() const final { return m_bar.Position(); }
  // The first call destroys the toolkit's window; later ones do nothing.
  void Destroy() final;

 protected:
  // Shows the model's figures on the bar on screen; called whenever they change.
  virtual void ShowBar() = 0;
  // Destroys the toolkit's window, once.
  virtual void DestroyToolkitWindow() = 0;

  // The Stop button: only asks the worker to stop; the button stays as it is.
  void PressStop();
  // Enter, Escape, or a window manager's close: the window goes and the run ends at once,
  // download or not.
  void CloseByUser();
  // The user's session is ending (a logoff, a shutdown): the run ends as a Stop ends it, before
  // this returns, since the process is ended soon after.
  void EndSession();

  bool IsDestroyed() const { return m_destroyed; }
  // The toolkit's window has gone by itself (or never came): Destroy has nothing left to do.
  void MarkDestroyed() { m_destroyed = true; }
  const CProgressBarModel& Bar() const { return m_bar; }

 private:
  CProgressBarModel m_bar;
  bool m_destroyed = false;
};
