#include "platform/iconv_descriptor.h"

#include <cerrno>
#include <deque>
#include <string>

namespace platform {

namespace {
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
}

CResult<CIconvDescriptor> CIconvDescriptor::Open(const char* fromSet, const char* toSet) {
  iconv_t descriptor = iconv_open(toSet, fromSet);
  if (descriptor == kNoDescriptor) {
    return CError::FromErrno("iconv_open", std::string(fromSet) + " to " + toSet);
  }
  return CIconvDescriptor(descriptor);
}

CIconvDescriptor* CIconvDescriptor::ForThisThread(const char* fromSet, const char* toSet) {
  struct CEntry {
    std::string m_fromSet;
    std::string m_toSet;
    CIconvDescriptor m_descriptor;
  };
  // A handful of pairs at most: a list searched in order is enough. A deque keeps the entries
  // where they are as it grows.
  thread_local std::deque<CEntry> entries;
  for (auto& entry : entries) {
    if (entry.m_fromSet == fromSet && entry.m_toSet == toSet) {
      entry.m_descriptor.Reset();
      return &entry.m_descriptor;
    }
  }
  auto descriptor = Open(fromSet, toSet);
  if (!descriptor) {
    return nullptr;
  }
  entries.push_back(CEntry{fromSet, toSet, std::move(*descriptor)});
  return &entries.back().m_descriptor;
}

CIconvDescriptor::Stop CIconvDescriptor::Convert(const char*& in, std::size_t& inLeft, char*& out,
                                                 std::size_t& outLeft) {
  // iconv() takes char** for historical reasons; it never writes through the input.
  char* input = const_cast<char*>(in);
  std::size_t result = iconv(m_descriptor.get(), &input, &inLeft, &out, &outLeft);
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

void CIconvDescriptor::Reset() {
  iconv(m_descriptor.get(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace platform
