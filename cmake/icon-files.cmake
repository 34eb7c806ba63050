# Windows icon files drawn by the programs' own icon drawing (common/app_icon_drawing.h), with
# a tool that the build machine's compiler makes: in a cross build the target's programs cannot
# run at build time (Wine would, but a build must not need it).
include_guard(GLOBAL)
include(ExternalProject)

set(KESTRANE_ICON_TOOL ${CMAKE_BINARY_DIR}/host-tools/icon_file/kestrane-icon-file)
ExternalProject_Add(kestrane_icon_tool
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/packaging/icon_file
  BINARY_DIR ${CMAKE_BINARY_DIR}/host-tools/icon_file
  # The build machine's own compilers: no toolchain file, no target flags.
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${KESTRANE_ICON_TOOL})

# kestrane_icon_file(OUTPUT SIGN): makes OUTPUT (an .ico) with the icon of SIGN (download or
# control-center).
function(kestrane_icon_file output sign)
  # The path again, not the variable: the guard above keeps this file from being read again in
  # another folder, whose scope never saw the variable.
  set(KESTRANE_ICON_TOOL ${CMAKE_BINARY_DIR}/host-tools/icon_file/kestrane-icon-file)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${KESTRANE_ICON_TOOL} ${sign} ${output}
    DEPENDS kestrane_icon_tool ${KESTRANE_ICON_TOOL}
    COMMENT "Drawing the icon file ${output}")
endfunction()
