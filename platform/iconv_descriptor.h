#pragma once

#include <iconv.h>

#include <cstddef>
#include <memory>

#include "platform/result.h"

namespace platform {

// Owns one iconv conversion descriptor.
class CIconvDescriptor {
 public:
  // Opens a descriptor from `fromSet` to `toSet` (plain names, no //TRANSLIT or //IGNORE).
  static CResult<CIconvDescriptor> Open(const char* fromSet, const char* toSet);

  // The calling thread's own descriptor from `fromSet` to `toSet`, opened on first use and kept
  // for the thread's life, back in its initial state; null when the pair cannot be opened.
  // Opening a descriptor costs far more than a short conversion, and a descriptor must not be
  // shared between threads.
  static CIconvDescriptor* ForThisThread(const char* fromSet, const char* toSet);

  enum class Stop { Done, InvalidSequence, IncompleteSequence, OutputFull };

  // One iconv() call: advances the four cursors and says why it stopped.
  Stop Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft);

  // Returns the descriptor to its initial state, as after opening.
  void Reset();

 private:
  struct CCloser {
    void operator()(iconv_t descriptor) const { iconv_close(descriptor); }
  };
  explicit CIconvDescriptor(iconv_t descriptor) : m_descriptor(descriptor) {}
  // iconv_t is a pointer type; a failed open (-1) is never stored.
  std::unique_ptr<void, CCloser> m_descriptor;
};

}  // namespace platform
