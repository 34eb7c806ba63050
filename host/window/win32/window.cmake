# The HTML windows on Windows: dialogs of the program's resources filled by the system's
# WebBrowser control in a container of our own, their resources (the window templates, the icon
# drawn at build time by the windows' own icon drawing, the version, the manifest) and kestrane.exe.
include(${PROJECT_SOURCE_DIR}/cmake/windows-resources.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/icon-files.cmake)

add_library(kestrane_window STATIC
  window/win32/al_ext_dlg.cpp
  window/win32/browser_emulation.cpp
  window/win32/html_window.cpp
  window/win32/kestrane_dlg.cpp
  window/win32/web_browser_control.cpp
  window/win32/window_pickers.cpp
)
target_link_libraries(kestrane_window PUBLIC kestrane_automation kestrane_picker_rules
                                             kestrane_pop_up_rule ole32 oleaut32 uuid comdlg32
                                             comctl32 shell32 advapi32)

# The windows' resources, as an object library: a program or test that makes the windows links
# their templates and icon into its own executable, where the windows look for them.
set(kestrane_resources ${CMAKE_CURRENT_BINARY_DIR}/win32)
file(MAKE_DIRECTORY ${kestrane_resources})
kestrane_icon_file(${kestrane_resources}/kestrane.ico control-center)
add_library(kestrane_window_resources OBJECT window/win32/kestrane.rc)
set_source_files_properties(window/win32/kestrane.rc PROPERTIES
  OBJECT_DEPENDS "${kestrane_resources}/kestrane.ico;${KESTRANE_WINDOWS_RESOURCE_DEPENDS}")
target_include_directories(kestrane_window_resources PRIVATE ${kestrane_resources}
                                                             ${KESTRANE_WINDOWS_RESOURCE_DIRS}
                                                             ${PROJECT_SOURCE_DIR})

add_executable(kestrane WIN32 window/win32/main.cpp $<TARGET_OBJECTS:kestrane_window_resources>)
target_link_libraries(kestrane PRIVATE kestrane_window)
