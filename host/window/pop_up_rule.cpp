#include "host/window/pop_up_rule.h"

namespace {

bool OpenedAPopUp(IChainedWindow& window) {
  IChainedWindow* secondary = window.Secondary();
  return secondary != nullptr && secondary->IsModeless();
}

}  // namespace

void CPopUpRule::OnClickInto(IChainedWindow& window) {
  if (OpenedAPopUp(window)) {
    window.CloseSecondary();
  }
}

void CPopUpRule::OnAnotherApplicationActivated() {
  for (IChainedWindow* window = &m_mainWindow; window != nullptr; window = window->Secondary()) {
    if (OpenedAPopUp(*window)) {
      window->CloseSecondary();
      return;
    }
  }
}
