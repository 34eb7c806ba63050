#include "platform/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "platform/posix/system_calls.h"

namespace platform {

CResult<CDescriptor> CDescriptor::Open(const std::string& osPath, int flags, unsigned mode) {
  int descriptor = sys::open(osPath.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  if (descriptor < 0) {
    return CError::FromErrno("open", osPath);
  }
  return CDescriptor(descriptor);
}

CDescriptor::CDescriptor(CDescriptor&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

CDescriptor& CDescriptor::operator=(CDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    m_descriptor = std::exchange(other.m_descriptor, -1);
  }
  return *this;
}

void CDescriptor::Close() {
  if (m_descriptor >= 0) {
    sys::close(m_descriptor);
    m_descriptor = -1;
  }
}

int CDescriptor::Release() {
  return std::exchange(m_descriptor, -1);
}

}  // namespace platform
