# The system's WinHTTP: TLS through the system's certificate store.
target_sources(kestrane_http PRIVATE
)
target_link_libraries(kestrane_http PRIVATE winhttp)
