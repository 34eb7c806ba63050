# The POSIX backend (Linux): system calls, GLib's main loop, libcrypto opened at run time.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

target_sources(kestrane_platform PRIVATE
  posix/clock.cpp
  posix/crypto_library.cpp
  posix/descriptor.cpp
  posix/directory_search.cpp
  posix/file.cpp
  posix/file_copy.cpp
  posix/file_note.cpp
  posix/file_replacement.cpp
  posix/file_system.cpp
  posix/instance_checker.cpp
  posix/main_loop_sources.cpp
  posix/md5_hash.cpp
  posix/message_loop.cpp
  posix/private_folder.cpp
  posix/process_launch.cpp
  posix/program_start.cpp
  posix/random_token.cpp
  posix/run_time_library.cpp
  posix/socket_watch.cpp
  posix/symbolic_link.cpp
  posix/unix_socket.cpp
  posix/user_folders.cpp
)
# libcrypto is opened on the first digest (posix/crypto_library.h): only its headers are used.
target_include_directories(kestrane_platform PRIVATE ${OPENSSL_INCLUDE_DIR})
target_link_libraries(kestrane_platform PRIVATE PkgConfig::GLIB ${CMAKE_DL_LIBS})
