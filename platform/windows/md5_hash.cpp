#include "platform/md5_hash.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <algorithm>

#include "platform/windows/last_error.h"

namespace platform {

namespace {

// The MD5 provider, opened on the first digest and kept for the rest of the process: opening
// it costs more than hashing a small file.
CResult<BCRYPT_ALG_HANDLE> Md5Provider() {
  static const auto provider = []() -> CResult<BCRYPT_ALG_HANDLE> {
    BCRYPT_ALG_HANDLE handle = nullptr;
    const NTSTATUS status = BCryptOpenAlgorithmProvider(&handle, BCRYPT_MD5_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) {
      return StatusError(status, "BCryptOpenAlgorithmProvider");
    }
    return handle;
  }();
  return provider;
}

}  // namespace

struct CMd5Hash::CContext {
  BCRYPT_HASH_HANDLE m_hash;
};

CResult<CMd5Hash> CMd5Hash::Create() {
  auto provider = Md5Provider();
  if (!provider) {
    return provider.error();
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  // No buffer of ours: the provider keeps the state and frees it with the handle.
  const NTSTATUS status = BCryptCreateHash(*provider, &hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) {
    return StatusError(status, "BCryptCreateHash");
  }
  return CMd5Hash(new CContext{hash});
}

void CMd5Hash::CContextFreer::operator()(CContext* context) const {
  BCryptDestroyHash(context->m_hash);
  delete context;
}

CResult<void> CMd5Hash::Update(const void* data, std::size_t size) {
  // One call takes at most a ULONG's worth of bytes.
  auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
  while (size > 0) {
    const auto piece = static_cast<ULONG>(std::min<std::size_t>(size, 1U << 30));
    const NTSTATUS status = BCryptHashData(m_context->m_hash, bytes, piece, 0);
    if (!BCRYPT_SUCCESS(status)) {
      return StatusError(status, "BCryptHashData");
    }
    bytes += piece;
    size -= piece;
  }
  return {};
}

CResult<CMd5Hash::Digest> CMd5Hash::Finish() {
  Digest digest{};
  const NTSTATUS status =
      BCryptFinishHash(m_context->m_hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (!BCRYPT_SUCCESS(status)) {
    return StatusError(status, "BCryptFinishHash");
  }
  return digest;
}

}  // namespace platform
