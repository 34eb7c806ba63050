#include "downloader/progress_window_base.h"

void CProgressWindowBase::SetProgressRange(std::int64_t upper) {
  m_bar.SetRange(upper);
  ShowBar();
}

void CProgressWindowBase::SetProgressPosition(std::int64_t position) {
  m_bar.SetPosition(position);
  ShowBar();
}

void CProgressWindowBase::Destroy() {
  if (!m_destroyed) {
    m_destroyed = true;
    DestroyToolkitWindow();
  }
}

void CProgressWindowBase::PressStop() {
  if (m_onStop) {
    m_onStop();
  }
}

void CProgressWindowBase::CloseByUser() {
  Destroy();
  if (m_onClosed) {
    m_onClosed();
  }
}

void CProgressWindowBase::EndSession() {
  if (m_onSessionEnd) {
    m_onSessionEnd();
  }
}
