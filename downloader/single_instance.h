#pragma once

#include <string_view>

#include "platform/instance_checker.h"

// What the downloader's start-up does about another instance.
enum class StartVerdict {
  Run,         // none runs: this process runs, holding the start-up lock until it registers
  HandedOver,  // one runs and was asked to raise its window: this process ends
  Refused,     // the lock could not be had: this process ends, standard error says why
};

// Takes `checker`'s start-up lock and looks for a running instance. Without the lock two runs
// could write one target at once, so a lock that cannot be had refuses the start (fails closed)
// with one line on standard error that names what the lock needs (`guardNeeds`, the system's
// own words) and the cause.
StartVerdict CheckSingleInstance(platform::CInstanceChecker& checker, std::string_view guardNeeds);
