#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "platform/result.h"

namespace platform {

// An MD5 computation by the system's digest library, released when the object goes.
class CMd5Hash {
 public:
  using Digest = std::array<unsigned char, 16>;

  // Fails when the library cannot give an MD5 computation.
  static CResult<CMd5Hash> Create();

  CResult<void> Update(const void* data, std::size_t size);
  // The digest of everything fed so far; the computation is finished afterwards.
  CResult<Digest> Finish();

 private:
  // The library's state of the computation, as the backend keeps it.
  struct CContext;
  struct CContextFreer {
    void operator()(CContext* context) const;
  };
  explicit CMd5Hash(CContext* context) : m_context(context) {}
  std::unique_ptr<CContext, CContextFreer> m_context;
};

}  // namespace platform
