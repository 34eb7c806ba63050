#include "platform/md5_hash.h"

#include <cerrno>
#include <utility>

#include "platform/posix/crypto_library.h"

namespace platform {

namespace {

CError CryptoError() {
  return {CError::Source::Crypto, static_cast<int>(LoadCryptoLibrary()->m_getError()), "md5"};
}

}  // namespace

CResult<CMd5Hash> CMd5Hash::Create() {
  const CCryptoLibrary* crypto = LoadCryptoLibrary();
  if (crypto == nullptr) {
    return CError::System(ELIBACC, "dlopen", kCryptoLibraryName);
  }
  EVP_MD_CTX* context = crypto->m_contextNew();
  if (context == nullptr) {
    return CryptoError();
  }
  CMd5Hash hash(context);
  if (crypto->m_digestInit(context, crypto->m_md5(), nullptr) != 1) {
    return CryptoError();
  }
  return hash;
}

void CMd5Hash::CContextFreer::operator()(evp_md_ctx_st* context) const {
  // A context exists only once the library has been loaded.
  LoadCryptoLibrary()->m_contextFree(context);
}

CResult<void> CMd5Hash::Update(const void* data, std::size_t size) {
  if (LoadCryptoLibrary()->m_digestUpdate(m_context.get(), data, size) != 1) {
    return CryptoError();
  }
  return {};
}

CResult<CMd5Hash::Digest> CMd5Hash::Finish() {
  Digest digest{};
  unsigned int length = 0;
  if (LoadCryptoLibrary()->m_digestFinal(m_context.get(), digest.data(), &length) != 1 ||
      length != digest.size()) {
    return CryptoError();
  }
  return digest;
}

}  // namespace platform
