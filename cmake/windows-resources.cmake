# What the Windows programs' resource scripts share: the version header made from the project's
# version and the manifest (asInvoker, DPI-aware), both found through
# KESTRANE_WINDOWS_RESOURCE_DIRS, which a program's target adds to its include folders.
# Read by each program's folder: its variables belong to the scope that reads it.
enable_language(RC)

set(KESTRANE_WINDOWS_RESOURCES ${CMAKE_BINARY_DIR}/windows-resources)
file(MAKE_DIRECTORY ${KESTRANE_WINDOWS_RESOURCES})
# Four numbers, as the version resource takes them; the project gives three.
set(KESTRANE_VERSION_NUMBERS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(KESTRANE_VERSION_TEXT
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/resource_version.h.in
               ${KESTRANE_WINDOWS_RESOURCES}/resource_version.h @ONLY)
set(KESTRANE_WINDOWS_RESOURCE_DIRS ${KESTRANE_WINDOWS_RESOURCES}
                                   ${PROJECT_SOURCE_DIR}/packaging/windows)
set(KESTRANE_WINDOWS_RESOURCE_DEPENDS ${KESTRANE_WINDOWS_RESOURCES}/resource_version.h
                                      ${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest)
