# libcurl is opened on the first request (curl_library.h), so only its headers are used.
target_sources(kestrane_http PRIVATE
  curl/curl_cause.cpp
  curl/curl_library.cpp
  curl/http_client.cpp
)
target_include_directories(kestrane_http PRIVATE ${CURL_INCLUDE_DIRS})
