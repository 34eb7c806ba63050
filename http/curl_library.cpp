#include "http/curl_library.h"

#include <dlfcn.h>

namespace http {

namespace {

// The library of the libcurl4 package: the one whose interface curl.h describes.
constexpr const char* kCurlLibraryName = "libcurl.so.4";

template <typename Function>
bool Resolve(void* library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(dlsym(library, name));
  return into != nullptr;
}

const CCurlLibrary* Load() {
  // Never closed: handles and callbacks of libcurl may live until the process ends.
  void* library = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return nullptr;
  }
  static CCurlLibrary curl;
  const bool complete = Resolve(library, "curl_easy_init", curl.m_easyInit) &&
                        Resolve(library, "curl_easy_cleanup", curl.m_easyCleanup) &&
                        Resolve(library, "curl_easy_setopt", curl.m_easySetopt) &&
                        Resolve(library, "curl_easy_getinfo", curl.m_easyGetinfo) &&
                        Resolve(library, "curl_easy_pause", curl.m_easyPause) &&
                        Resolve(library, "curl_easy_strerror", curl.m_easyStrerror) &&
                        Resolve(library, "curl_multi_init", curl.m_multiInit) &&
                        Resolve(library, "curl_multi_cleanup", curl.m_multiCleanup) &&
                        Resolve(library, "curl_multi_add_handle", curl.m_multiAddHandle) &&
                        Resolve(library, "curl_multi_remove_handle", curl.m_multiRemoveHandle) &&
                        Resolve(library, "curl_multi_perform", curl.m_multiPerform) &&
                        Resolve(library, "curl_multi_poll", curl.m_multiPoll) &&
                        Resolve(library, "curl_multi_info_read", curl.m_multiInfoRead) &&
                        Resolve(library, "curl_slist_append", curl.m_slistAppend) &&
                        Resolve(library, "curl_slist_free_all", curl.m_slistFreeAll);
  return complete ? &curl : nullptr;
}

}  // namespace

const CCurlLibrary* LoadCurlLibrary() {
  // Loaded once, by the first thread that asks; the others wait for it.
  static const CCurlLibrary* const loaded = Load();
  return loaded;
}

}  // namespace http
