#pragma once

#include <cstdint>

// Whether a call that waits for its reply first looks for it without sleeping. A cheap call's
// reply is back within some tens of microseconds, sooner than this process can go to sleep and be
// woken up again, which costs about as much as the whole call: so looking for a moment pays. Not
// on a single processor, where the looking would only keep kestrane from answering; and not while
// it does not pay: a slow method, or a machine too busy to run kestrane at once, lets the moment
// pass, and then the next waits sleep at once, more of them each time in a row that it passed.
class CSpinBeforeSleep {
 public:
  // How long one look lasts.
  static constexpr std::int64_t kLookMicroseconds = 50;
  // After this many missed looks in a row, only one wait in 256 looks.
  static constexpr unsigned kMaxMissedLooks = 8;

  explicit CSpinBeforeSleep(bool peerRunsBeside) : m_peerRunsBeside(peerRunsBeside) {}

  // True when this wait should look first; false when it should sleep at once.
  bool ShouldLook();
  // What the look just made came to: bytes (or the end of the connection), or nothing.
  void LookFound() { m_missedLooks = 0; }
  void LookMissed();

 private:
  bool m_peerRunsBeside;
  // Looks that missed in a row, and the waits still to sleep without looking.
  unsigned m_missedLooks = 0;
  unsigned m_sleepsBeforeLooking = 0;
};
