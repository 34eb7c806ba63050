# The downloader's Win32 window and its resources: the dialog, the icon (drawn at build time by
# the windows' own icon drawing), the strings, the version and the manifest.
enable_language(RC)
include(${PROJECT_SOURCE_DIR}/cmake/icon-files.cmake)

set(resources ${CMAKE_CURRENT_BINARY_DIR}/win32)
file(MAKE_DIRECTORY ${resources})
# Four numbers, as the version resource takes them; the project gives three.
set(KESTRANE_VERSION_NUMBERS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(KESTRANE_VERSION_TEXT
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
configure_file(win32/resource_version.h.in ${resources}/resource_version.h @ONLY)
kestrane_icon_file(${resources}/downloader.ico download)

add_executable(downloader WIN32 win32/main.cpp win32/downloader_dlg.cpp
                                win32/downloader.rc)
set_source_files_properties(win32/downloader.rc PROPERTIES
  OBJECT_DEPENDS "${resources}/downloader.ico;${resources}/resource_version.h;${CMAKE_CURRENT_SOURCE_DIR}/win32/downloader.manifest")
target_include_directories(downloader PRIVATE ${resources} ${CMAKE_CURRENT_SOURCE_DIR}/win32)
target_link_libraries(downloader PRIVATE kestrane_downloader_core comctl32)
