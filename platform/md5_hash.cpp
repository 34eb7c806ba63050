#include "platform/md5_hash.h"

#include <openssl/evp.h>

#include <utility>

namespace platform {

std::optional<CMd5Hash> CMd5Hash::Create() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) {
    return std::nullopt;
  }
  CMd5Hash hash(context);
  if (EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1) {
    return std::nullopt;
  }
  return hash;
}

CMd5Hash::CMd5Hash(CMd5Hash&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr)) {}

CMd5Hash& CMd5Hash::operator=(CMd5Hash&& other) noexcept {
  if (this != &other) {
    EVP_MD_CTX_free(m_context);
    m_context = std::exchange(other.m_context, nullptr);
  }
  return *this;
}

CMd5Hash::~CMd5Hash() {
  EVP_MD_CTX_free(m_context);
}

bool CMd5Hash::Update(const void* data, std::size_t size) {
  return EVP_DigestUpdate(m_context, data, size) == 1;
}

std::optional<CMd5Hash::Digest> CMd5Hash::Finish() {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(m_context, digest.data(), &length) != 1 || length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace platform
