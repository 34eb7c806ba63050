#include "platform/crypto_library.h"

#include <dlfcn.h>

namespace platform {

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(dlsym(library, name));
  return into != nullptr;
}

const CCryptoLibrary* Load() {
  // Never closed: libcrypto keeps state of its own until the process ends.
  void* library = dlopen(kCryptoLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return nullptr;
  }
  static CCryptoLibrary crypto;
  const bool complete = Resolve(library, "EVP_MD_CTX_new", crypto.m_contextNew) &&
                        Resolve(library, "EVP_MD_CTX_free", crypto.m_contextFree) &&
                        Resolve(library, "EVP_md5", crypto.m_md5) &&
                        Resolve(library, "EVP_DigestInit_ex", crypto.m_digestInit) &&
                        Resolve(library, "EVP_DigestUpdate", crypto.m_digestUpdate) &&
                        Resolve(library, "EVP_DigestFinal_ex", crypto.m_digestFinal) &&
                        Resolve(library, "ERR_get_error", crypto.m_getError) &&
                        Resolve(library, "ERR_error_string_n", crypto.m_errorString);
  return complete ? &crypto : nullptr;
}

}  // namespace

const CCryptoLibrary* LoadCryptoLibrary() {
  // Loaded once, by the first thread that asks; the others wait for it.
  static const CCryptoLibrary* const loaded = Load();
  return loaded;
}

}  // namespace platform
