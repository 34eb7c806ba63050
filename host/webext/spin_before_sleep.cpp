#include "host/webext/spin_before_sleep.h"

#include <algorithm>

bool CSpinBeforeSleep::ShouldLook() {
  if (!m_peerRunsBeside) {
    return false;
  }
  if (m_sleepsBeforeLooking > 0) {
    --m_sleepsBeforeLooking;
    return false;
  }
  return true;
}

void CSpinBeforeSleep::LookMissed() {
  m_missedLooks = std::min(m_missedLooks + 1, kMaxMissedLooks);
  m_sleepsBeforeLooking = (1u << m_missedLooks) - 1;
}
