#pragma once

#include <cstdint>
#include <functional>

#include "downloader/download_messages.h"
#include "downloader/download_window.h"

// The progress window as the program runs it: a toolkit's window (GTK's, Win32's) behind the
// run's interface, with the modal run that holds the whole run and the ways the user acts on it.
class IProgressWindow : public IDownloadWindow {
 public:
  // Runs `onInitDialog` (the window exists but is not yet shown), shows the window and
  // dispatches messages until the window is destroyed.
  virtual void RunModal(const std::function<void()>& onInitDialog) = 0;
  // Brings the window up for a later start: restored when minimised, then to the front.
  virtual void Raise() = 0;
  // How the run's messages reach this window, callable from any thread; an empty function when
  // the window takes them as closures posted to the main loop.
  virtual PostDownloadMessage MessagePoster() { return {}; }

  // The Stop button was pressed.
  std::function<void()> m_onStop;
  // The user ended the run (Enter or Escape) and the window is gone.
  std::function<void()> m_onClosed;
  // The user's session is ending: the run is to end now, as a stop ends it, before this
  // returns; the window may be gone afterwards.
  std::function<void()> m_onSessionEnd;
  // A message that MessagePoster posted has arrived, on the window thread.
  std::function<void(DownloadMessage message, std::int64_t lParam)> m_onMessage;
};
