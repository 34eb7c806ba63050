#pragma once

#include <string>

#include "platform/result.h"

namespace platform {

// The one owner of a file descriptor: closed when the object goes, unless released first. Every
// descriptor of the POSIX backend lives in one of these (or in a CFile or CSocket) from the moment
// it is made. Its open and close go through the backend's seam (system_calls.h).
class CDescriptor {
 public:
  CDescriptor() = default;
  explicit CDescriptor(int descriptor) : m_descriptor(descriptor) {}

  // open() of the OS path `osPath` (UTF-8) with `flags`, close-on-exec always added; `mode` is
  // for a file that O_CREAT makes.
  static CResult<CDescriptor> Open(const std::string& osPath, int flags, unsigned mode = 0666);

  CDescriptor(CDescriptor&& other) noexcept;
  CDescriptor& operator=(CDescriptor&& other) noexcept;
  CDescriptor(const CDescriptor&) = delete;
  CDescriptor& operator=(const CDescriptor&) = delete;
  ~CDescriptor() { Close(); }

  int Get() const { return m_descriptor; }
  explicit operator bool() const { return m_descriptor >= 0; }

  // Closes it now; the object then holds nothing.
  void Close();
  // Hands the descriptor to the caller, who closes it from now on.
  int Release();

 private:
  int m_descriptor = -1;
};

}  // namespace platform
