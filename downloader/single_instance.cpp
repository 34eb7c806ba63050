#include "downloader/single_instance.h"

#include <cstdio>

StartVerdict CheckSingleInstance(platform::CInstanceChecker& checker) {
  if (auto locked = checker.Lock(); !locked) {
    std::fprintf(stderr,
                 "downloader: cannot start without the single-instance lock, which needs a "
                 "private folder (XDG_RUNTIME_DIR of this user with mode 0700, or XDG_CACHE_HOME "
                 "or HOME/.cache that only this user can write): %s\n",
                 locked.error().Describe().c_str());
    return StartVerdict::Refused;
  }
  if (checker.IsAnotherInstanceRunning()) {
    checker.ActivateRunningInstance();
    return StartVerdict::HandedOver;
  }
  return StartVerdict::Run;
}
