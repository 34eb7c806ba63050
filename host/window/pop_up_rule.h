#pragma once

// The pop-up rule: a secondary window opened modeless (a pop-up) closes when the user clicks into
// the window that opened it, or switches to another application. Activation from the keyboard or
// by a program closes nothing, and a modal window is never closed by the rule itself.
//
// It is a policy over the whole chain of windows: the main window, the one secondary window its
// page opened, the one that window's page opened, and so on. The main window owns the rule; the
// windows only report what happened, through the named events below. No toolkit here:
// CPopUpEvents turns clicks and the window manager's activations into these events.

// One window of the chain as the rule sees it.
class IChainedWindow {
 public:
  // The secondary window that this window's page opened and that this window still holds, or
  // null.
  virtual IChainedWindow* Secondary() = 0;
  // True for a secondary window opened modeless.
  virtual bool IsModeless() const = 0;
  // Ends and frees Secondary(), and with it every window it opened in turn.
  virtual void CloseSecondary() = 0;

 protected:
  ~IChainedWindow() = default;
};

class CPopUpRule {
 public:
  // `mainWindow` starts the chain and outlives the rule.
  explicit CPopUpRule(IChainedWindow& mainWindow) : m_mainWindow(mainWindow) {}

  // The user clicked into `window`'s page: the pop-up that window opened, if any, closes. A
  // click into the pop-up itself closes nothing.
  void OnClickInto(IChainedWindow& window);
  // A window of another application has been activated. Every window of ours hears of it, so
  // the first pop-up along the chain closes, and every window it opened goes with it, modal
  // ones included.
  void OnAnotherApplicationActivated();

 private:
  IChainedWindow& m_mainWindow;
};
