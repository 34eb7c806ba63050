#include "platform/md5_hash.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <utility>

namespace platform {

namespace {

CError CryptoError() {
  return {CError::Source::Crypto, static_cast<int>(ERR_get_error()), "md5"};
}

}  // namespace

CResult<CMd5Hash> CMd5Hash::Create() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) {
    return CryptoError();
  }
  CMd5Hash hash(context);
  if (EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1) {
    return CryptoError();
  }
  return hash;
}

void CMd5Hash::CContextFreer::operator()(evp_md_ctx_st* context) const {
  EVP_MD_CTX_free(context);
}

CResult<void> CMd5Hash::Update(const void* data, std::size_t size) {
  if (EVP_DigestUpdate(m_context.get(), data, size) != 1) {
    return CryptoError();
  }
  return {};
}

CResult<CMd5Hash::Digest> CMd5Hash::Finish() {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(m_context.get(), digest.data(), &length) != 1 || length != digest.size()) {
    return CryptoError();
  }
  return digest;
}

}  // namespace platform
