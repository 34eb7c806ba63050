#include "tests/faults/fault_helpers.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>

namespace fs = std::filesystem;

CFolderWatch::CFolderWatch(const fs::path& folder) : m_descriptor(inotify_init1(IN_CLOEXEC)) {
  inotify_add_watch(m_descriptor, folder.c_str(),
                    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
}

CFolderWatch::~CFolderWatch() {
  close(m_descriptor);
}

bool CFolderWatch::WaitForChange() {
  pollfd ready = {m_descriptor, POLLIN, 0};
  if (poll(&ready, 1, 10000) <= 0) {
    return false;
  }
  char events[4096];
  return read(m_descriptor, events, sizeof events) > 0;
}

bool AFileIsPartWritten(const fs::path& folder, std::uintmax_t above, std::uintmax_t below) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::uintmax_t length = entry.is_regular_file(error) ? entry.file_size(error) : 0;
    if (!error && length > above && length < below) {
      return true;
    }
  }
  return false;
}
