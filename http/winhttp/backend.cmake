# The system's WinHTTP: TLS through the system's certificate store.
target_sources(kestrane_http PRIVATE
  winhttp/http_client.cpp
  winhttp/request_target.cpp
  winhttp/winhttp_cause.cpp
  winhttp/winhttp_text.cpp
)
target_link_libraries(kestrane_http PRIVATE winhttp)
