# The Windows backend: Win32 calls with UTF-16 paths, BCrypt, a message-only window for the loop.
target_sources(kestrane_platform PRIVATE
  windows/clock.cpp
  windows/command_line_quoting.cpp
  windows/directory_search.cpp
  windows/file.cpp
  windows/file_copy.cpp
  windows/file_note.cpp
  windows/file_replacement.cpp
  windows/file_system.cpp
  windows/instance_checker.cpp
  windows/last_error.cpp
  windows/main_loop_sources.cpp
  windows/md5_hash.cpp
  windows/message_loop.cpp
  windows/private_folder.cpp
  windows/process_launch.cpp
  windows/program_start.cpp
  windows/random_token.cpp
  windows/run_time_library.cpp
  windows/symbolic_link.cpp
  windows/user_folders.cpp
  windows/utf16_text.cpp
  windows/wide_path.cpp
)
target_compile_definitions(kestrane_platform PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                    _WIN32_WINNT=0x0A00)
target_link_libraries(kestrane_platform PRIVATE bcrypt advapi32 shell32)
