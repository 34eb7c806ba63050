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

bool AFileIsPartWritten(const fs::path& folder, std::uintmax_t above, std::uintmax_t below,
                        pid_t writer) {
  std::error_code error;
  const auto partWritten = [&](const fs::path& file) {
    std::error_code failed;
    std::uintmax_t length = fs::is_regular_file(file, failed) ? fs::file_size(file, failed) : 0;
    return !failed && length > above && length < below;
  };
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (partWritten(entry.path())) {
      return true;
    }
  }
  if (writer <= 0) {
    return false;
  }
  // A file without a name in the folder (O_TMPFILE) is seen only through the writer's descriptors.
  const std::string inFolder = folder.string() + "/";
  const fs::path descriptors = fs::path("/proc") / std::to_string(writer) / "fd";
  for (const auto& entry : fs::directory_iterator(descriptors, error)) {
    std::error_code failed;
    const std::string target = fs::read_symlink(entry.path(), failed).string();
    if (!failed && target.compare(0, inFolder.size(), inFolder) == 0 && partWritten(entry.path())) {
      return true;
    }
  }
  return false;
}
