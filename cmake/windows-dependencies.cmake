# The libraries of the Windows build that Debian's mingw-w64 packages do not describe to CMake.
# scripts/build-windows.sh finds both folders through dpkg and passes them in.

# nlohmann/json is header-only. Its CMake package would add the build machine's whole system
# include folder to the cross build, so a folder holding only nlohmann/ is used instead.
set(KESTRANE_NLOHMANN_INCLUDE_DIR "" CACHE PATH "A folder holding only nlohmann/ (json.hpp)")
if(NOT EXISTS "${KESTRANE_NLOHMANN_INCLUDE_DIR}/nlohmann/json.hpp")
  message(FATAL_ERROR "KESTRANE_NLOHMANN_INCLUDE_DIR must name a folder holding nlohmann/json.hpp")
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${KESTRANE_NLOHMANN_INCLUDE_DIR})

# GoogleTest built from its sources for the target (Debian ships them, not mingw binaries).
set(KESTRANE_GOOGLETEST_SOURCE_DIR "" CACHE PATH "GoogleTest's source tree (its top CMakeLists.txt)")
if(NOT EXISTS "${KESTRANE_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt")
  message(FATAL_ERROR "KESTRANE_GOOGLETEST_SOURCE_DIR must name GoogleTest's source tree")
endif()
# gmock for the matchers (MatchesRegex) that some tests use.
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KESTRANE_GOOGLETEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)
