#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "platform/result.h"

struct evp_md_ctx_st;

namespace platform {

// An MD5 computation in OpenSSL's libcrypto, released when the object goes.
class CMd5Hash {
 public:
  using Digest = std::array<unsigned char, 16>;

  // Fails when libcrypto cannot give an MD5 context.
  static CResult<CMd5Hash> Create();

  CResult<void> Update(const void* data, std::size_t size);
  // The digest of everything fed so far; the computation is finished afterwards.
  CResult<Digest> Finish();

 private:
  struct CContextFreer {
    void operator()(evp_md_ctx_st* context) const;
  };
  explicit CMd5Hash(evp_md_ctx_st* context) : m_context(context) {}
  std::unique_ptr<evp_md_ctx_st, CContextFreer> m_context;
};

}  // namespace platform
