#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>

namespace platform {

// The libcrypto functions the MD5 digest calls. libcrypto is opened on the first digest, not
// linked: loading and relocating it took a quarter of kestrane-bridge's start-up, which every
// request pays and only a digest needs.
struct CCryptoLibrary {
  decltype(&::EVP_MD_CTX_new) m_contextNew;
  decltype(&::EVP_MD_CTX_free) m_contextFree;
  decltype(&::EVP_md5) m_md5;
  decltype(&::EVP_DigestInit_ex) m_digestInit;
  decltype(&::EVP_DigestUpdate) m_digestUpdate;
  decltype(&::EVP_DigestFinal_ex) m_digestFinal;
  decltype(&::ERR_get_error) m_getError;
  decltype(&::ERR_error_string_n) m_errorString;
};

// The library's file name: the one whose interface the headers describe.
inline constexpr const char* kCryptoLibraryName = "libcrypto.so.3";

// libcrypto, loaded on the first call and kept for the rest of the process; nullptr when it
// cannot be loaded or lacks one of the functions.
const CCryptoLibrary* LoadCryptoLibrary();

}  // namespace platform
