#include "platform/md5_hash.h"

#include <cerrno>
#include <string>
#include <utility>

#include "platform/posix/crypto_library.h"

namespace platform {

namespace {

// The reason of libcrypto's first queued error, in its words.
CError CryptoError() {
  const CCryptoLibrary* crypto = LoadCryptoLibrary();
  char text[256];
  crypto->m_errorString(crypto->m_getError(), text, sizeof text);
  CError cause = CError::System(EIO, "md5");
  cause.m_detail = std::string("libcrypto: ") + text;
  return cause;
}

}  // namespace

struct CMd5Hash::CContext {
  EVP_MD_CTX* m_digest;
};

CResult<CMd5Hash> CMd5Hash::Create() {
  const CCryptoLibrary* crypto = LoadCryptoLibrary();
  if (crypto == nullptr) {
    return CError::System(ELIBACC, "dlopen", kCryptoLibraryName);
  }
  EVP_MD_CTX* digest = crypto->m_contextNew();
  if (digest == nullptr) {
    return CryptoError();
  }
  CMd5Hash hash(new CContext{digest});
  if (crypto->m_digestInit(digest, crypto->m_md5(), nullptr) != 1) {
    return CryptoError();
  }
  return hash;
}

void CMd5Hash::CContextFreer::operator()(CContext* context) const {
  // A context exists only once the library has been loaded.
  LoadCryptoLibrary()->m_contextFree(context->m_digest);
  delete context;
}

CResult<void> CMd5Hash::Update(const void* data, std::size_t size) {
  if (LoadCryptoLibrary()->m_digestUpdate(m_context->m_digest, data, size) != 1) {
    return CryptoError();
  }
  return {};
}

CResult<CMd5Hash::Digest> CMd5Hash::Finish() {
  Digest digest{};
  unsigned int length = 0;
  if (LoadCryptoLibrary()->m_digestFinal(m_context->m_digest, digest.data(), &length) != 1 ||
      length != digest.size()) {
    return CryptoError();
  }
  return digest;
}

}  // namespace platform
