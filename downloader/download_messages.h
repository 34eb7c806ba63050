#pragma once

#include <cstdint>
#include <functional>

// The downloader's private messages. They are posted to the window thread and handled there one
// at a time, in the order they were posted.
enum DownloadMessage : unsigned {
  WM_DL_START = 0x464,     // lParam: content length in bytes
  WM_DL_DONE = 0x465,      // lParam ignored by the handler
  WM_DL_ERROR = 0x466,     // lParam 0
  WM_DL_PROGRESS = 0x467,  // lParam: bytes asked for so far
};

// How the worker and the start-up code post a message; callable from any thread. lParam is 64
// bits wide so that bodies of 4 GiB and more keep their true sizes.
using PostDownloadMessage = std::function<void(DownloadMessage message, std::int64_t lParam)>;
