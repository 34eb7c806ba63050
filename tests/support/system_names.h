#pragma once

#include <cstring>
#include <string>

// What a test expects of the system it runs on where the systems differ by nature: the path
// separator, the names of the calls that a cause names, and the kinds of file there are.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
inline constexpr const char* kSyncCall = "FlushFileBuffers";
inline constexpr const char* kReadCall = "ReadFile";
inline constexpr const char* kReadAtCall = "ReadFile";
inline constexpr const char* kWriteCall = "WriteFile";
inline constexpr const char* kWriteAtCall = "WriteFile";
inline constexpr const char* kProgramSuffix = ".exe";
// Windows has no unnamed files: a staging file always has a name until it is committed.
inline constexpr bool kUnnamedFiles = false;
// The words a failure carries when a planned fault fails a call with the errno value `error`:
// the Win32 error that a real call gives for it (platform/windows/system_calls.h), by number.
inline std::string WordsOfPlannedFault(int error) {
  const int code = error == ENOSPC ? 112 : error == EACCES || error == EPERM ? 5 : 1117;
  return "Windows error " + std::to_string(code);
}
#else
inline constexpr char kSeparator = '/';
inline constexpr const char* kSyncCall = "fsync";
inline constexpr const char* kReadCall = "read";
inline constexpr const char* kReadAtCall = "pread";
inline constexpr const char* kWriteCall = "write";
inline constexpr const char* kWriteAtCall = "pwrite";
inline constexpr const char* kProgramSuffix = "";
inline constexpr bool kUnnamedFiles = true;
inline std::string WordsOfPlannedFault(int error) {
  return std::strerror(error);
}
#endif
