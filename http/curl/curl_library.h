#pragma once

#include <curl/curl.h>

namespace http {

// The libcurl functions the HTTP client calls. libcurl is opened on the first request, not
// linked: a run that sends none (a listing, a digest through the headless bridge) never loads it
// and its dependency tree (TLS, LDAP, Kerberos, SSH, IDN …), which otherwise is most of such a
// run's start-up.
struct CCurlLibrary {
  decltype(&::curl_easy_init) m_easyInit;
  decltype(&::curl_easy_cleanup) m_easyCleanup;
  decltype(&::curl_easy_setopt) m_easySetopt;
  decltype(&::curl_easy_getinfo) m_easyGetinfo;
  decltype(&::curl_easy_pause) m_easyPause;
  decltype(&::curl_easy_strerror) m_easyStrerror;
  decltype(&::curl_multi_init) m_multiInit;
  decltype(&::curl_multi_cleanup) m_multiCleanup;
  decltype(&::curl_multi_add_handle) m_multiAddHandle;
  decltype(&::curl_multi_remove_handle) m_multiRemoveHandle;
  decltype(&::curl_multi_perform) m_multiPerform;
  decltype(&::curl_multi_poll) m_multiPoll;
  decltype(&::curl_multi_info_read) m_multiInfoRead;
  decltype(&::curl_slist_append) m_slistAppend;
  decltype(&::curl_slist_free_all) m_slistFreeAll;
};

// The library of the libcurl4 package: the one whose interface curl.h describes.
inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

// libcurl, loaded on the first call and kept for the rest of the process; nullptr when it cannot
// be loaded or lacks one of the functions.
const CCurlLibrary* LoadCurlLibrary();

}  // namespace http
