#include "platform/iconv_descriptor.h"

#include <cerrno>
#include <utility>

namespace platform {

namespace {
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
}

std::optional<CIconvDescriptor> CIconvDescriptor::Open(const char* fromSet, const char* toSet) {
  iconv_t descriptor = iconv_open(toSet, fromSet);
  if (descriptor == kNoDescriptor) {
    return std::nullopt;
  }
  return CIconvDescriptor(descriptor);
}

CIconvDescriptor::CIconvDescriptor(CIconvDescriptor&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, kNoDescriptor)) {}

CIconvDescriptor& CIconvDescriptor::operator=(CIconvDescriptor&& other) noexcept {
  if (this != &other) {
    if (m_descriptor != kNoDescriptor) {
      iconv_close(m_descriptor);
    }
    m_descriptor = std::exchange(other.m_descriptor, kNoDescriptor);
  }
  return *this;
}

CIconvDescriptor::~CIconvDescriptor() {
  if (m_descriptor != kNoDescriptor) {
    iconv_close(m_descriptor);
  }
}

CIconvDescriptor::Stop CIconvDescriptor::Convert(const char*& in, std::size_t& inLeft, char*& out,
                                                 std::size_t& outLeft) {
  // iconv() takes char** for historical reasons; it never writes through the input.
  char* input = const_cast<char*>(in);
  std::size_t result = iconv(m_descriptor, &input, &inLeft, &out, &outLeft);
  in = input;
  if (result != static_cast<std::size_t>(-1)) {
    return Stop::Done;
  }
  switch (errno) {
    case E2BIG:
      return Stop::OutputFull;
    case EINVAL:
      return Stop::IncompleteSequence;
    default:
      return Stop::InvalidSequence;
  }
}

}  // namespace platform
