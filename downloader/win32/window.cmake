# The downloader's Win32 window.
add_executable(downloader WIN32 win32/main.cpp)
target_link_libraries(downloader PRIVATE kestrane_downloader_core)
