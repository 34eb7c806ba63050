# The downloader's Win32 window and its resources: the dialog, the icon (drawn at build time by
# the windows' own icon drawing), the strings, the version and the manifest.
include(${PROJECT_SOURCE_DIR}/cmake/windows-resources.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/icon-files.cmake)

set(resources ${CMAKE_CURRENT_BINARY_DIR}/win32)
file(MAKE_DIRECTORY ${resources})
kestrane_icon_file(${resources}/downloader.ico download)

add_executable(downloader WIN32 win32/main.cpp win32/downloader_dlg.cpp
                                win32/downloader.rc)
set_source_files_properties(win32/downloader.rc PROPERTIES
  OBJECT_DEPENDS "${resources}/downloader.ico;${KESTRANE_WINDOWS_RESOURCE_DEPENDS}")
target_include_directories(downloader PRIVATE ${resources} ${KESTRANE_WINDOWS_RESOURCE_DIRS}
                                              ${CMAKE_CURRENT_SOURCE_DIR}/win32)
target_link_libraries(downloader PRIVATE kestrane_downloader_core comctl32)
