#include "downloader/single_instance.h"

#include <cstdio>

StartVerdict CheckSingleInstance(platform::CInstanceChecker& checker, std::string_view guardNeeds) {
  if (auto locked = checker.Lock(); !locked) {
    std::fprintf(stderr, "downloader: cannot start: %.*s: %s\n",
                 static_cast<int>(guardNeeds.size()), guardNeeds.data(),
                 locked.error().Describe().c_str());
    return StartVerdict::Refused;
  }
  if (checker.IsAnotherInstanceRunning()) {
    checker.ActivateRunningInstance();
    return StartVerdict::HandedOver;
  }
  return StartVerdict::Run;
}
