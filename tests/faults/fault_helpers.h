#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Changes to the files of one folder, as inotify reports them: lets a test act at the first
// sign of a write without polling.
class CFolderWatch {
 public:
  explicit CFolderWatch(const std::filesystem::path& folder);
  ~CFolderWatch();
  CFolderWatch(const CFolderWatch&) = delete;
  CFolderWatch& operator=(const CFolderWatch&) = delete;
  // Waits for the next change; false when nothing changed for ten seconds.
  bool WaitForChange();

 private:
  int m_descriptor;
};

// True when some regular file in `folder` is longer than `above` and shorter than `below`: a
// file part-way through being written. With `writer`, the files in the folder that the process
// `writer` has open count too, the unnamed ones included.
bool AFileIsPartWritten(const std::filesystem::path& folder, std::uintmax_t above,
                        std::uintmax_t below, pid_t writer = 0);
