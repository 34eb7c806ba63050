#pragma once

#include <string>

#include "platform/file.h"
#include "platform/posix/descriptor.h"

namespace platform {

// The descriptor inside a CFile, for the backend's calls.
struct CFileHandle {
  static int Of(const CFile& file) { return static_cast<int>(file.m_handle); }
  // A file that owns `descriptor` from now on.
  static CFile Adopt(CDescriptor descriptor) {
    CFile file;
    file.m_handle = descriptor.Release();
    return file;
  }
  // open() of a regular file with any flags (O_WRONLY, O_RDWR | O_CREAT, ...); a folder is
  // refused (EISDIR), and so is a FIFO or a device (EINVAL), without waiting for a FIFO's
  // other end.
  static CResult<CFile> OpenOsPath(const std::string& osPath, int flags);
};

}  // namespace platform
