#include "platform/posix/crypto_library.h"

#include "platform/run_time_library.h"

namespace platform {

namespace {

const CCryptoLibrary* Load() {
  void* library = OpenRunTimeLibrary(kCryptoLibraryName);
  if (library == nullptr) {
    return nullptr;
  }
  static CCryptoLibrary crypto;
  const bool complete = ResolveFunction(library, "EVP_MD_CTX_new", crypto.m_contextNew) &&
                        ResolveFunction(library, "EVP_MD_CTX_free", crypto.m_contextFree) &&
                        ResolveFunction(library, "EVP_md5", crypto.m_md5) &&
                        ResolveFunction(library, "EVP_DigestInit_ex", crypto.m_digestInit) &&
                        ResolveFunction(library, "EVP_DigestUpdate", crypto.m_digestUpdate) &&
                        ResolveFunction(library, "EVP_DigestFinal_ex", crypto.m_digestFinal) &&
                        ResolveFunction(library, "ERR_get_error", crypto.m_getError) &&
                        ResolveFunction(library, "ERR_error_string_n", crypto.m_errorString);
  return complete ? &crypto : nullptr;
}

}  // namespace

const CCryptoLibrary* LoadCryptoLibrary() {
  // Loaded once, by the first thread that asks; the others wait for it.
  static const CCryptoLibrary* const loaded = Load();
  return loaded;
}

}  // namespace platform
