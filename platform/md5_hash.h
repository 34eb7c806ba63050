#pragma once

#include <array>
#include <cstddef>
#include <optional>

struct evp_md_ctx_st;

namespace platform {

// An MD5 computation in OpenSSL's libcrypto, released when the object goes.
class CMd5Hash {
 public:
  using Digest = std::array<unsigned char, 16>;

  // Nullopt when libcrypto cannot give an MD5 context.
  static std::optional<CMd5Hash> Create();

  CMd5Hash(CMd5Hash&& other) noexcept;
  CMd5Hash& operator=(CMd5Hash&& other) noexcept;
  CMd5Hash(const CMd5Hash&) = delete;
  CMd5Hash& operator=(const CMd5Hash&) = delete;
  ~CMd5Hash();

  bool Update(const void* data, std::size_t size);
  // The digest of everything fed so far; the computation is finished afterwards.
  std::optional<Digest> Finish();

 private:
  explicit CMd5Hash(evp_md_ctx_st* context) : m_context(context) {}
  evp_md_ctx_st* m_context;
};

}  // namespace platform
