#include "http/curl/curl_library.h"

#include "platform/run_time_library.h"

namespace http {

namespace {

using platform::ResolveFunction;

const CCurlLibrary* Load() {
  void* library = platform::OpenRunTimeLibrary(kCurlLibraryName);
  if (library == nullptr) {
    return nullptr;
  }
  static CCurlLibrary curl;
  const bool complete =
      ResolveFunction(library, "curl_easy_init", curl.m_easyInit) &&
      ResolveFunction(library, "curl_easy_cleanup", curl.m_easyCleanup) &&
      ResolveFunction(library, "curl_easy_setopt", curl.m_easySetopt) &&
      ResolveFunction(library, "curl_easy_getinfo", curl.m_easyGetinfo) &&
      ResolveFunction(library, "curl_easy_pause", curl.m_easyPause) &&
      ResolveFunction(library, "curl_easy_strerror", curl.m_easyStrerror) &&
      ResolveFunction(library, "curl_multi_init", curl.m_multiInit) &&
      ResolveFunction(library, "curl_multi_cleanup", curl.m_multiCleanup) &&
      ResolveFunction(library, "curl_multi_add_handle", curl.m_multiAddHandle) &&
      ResolveFunction(library, "curl_multi_remove_handle", curl.m_multiRemoveHandle) &&
      ResolveFunction(library, "curl_multi_perform", curl.m_multiPerform) &&
      ResolveFunction(library, "curl_multi_poll", curl.m_multiPoll) &&
      ResolveFunction(library, "curl_multi_info_read", curl.m_multiInfoRead) &&
      ResolveFunction(library, "curl_slist_append", curl.m_slistAppend) &&
      ResolveFunction(library, "curl_slist_free_all", curl.m_slistFreeAll);
  return complete ? &curl : nullptr;
}

}  // namespace

const CCurlLibrary* LoadCurlLibrary() {
  // Loaded once, by the first thread that asks; the others wait for it.
  static const CCurlLibrary* const loaded = Load();
  return loaded;
}

}  // namespace http
