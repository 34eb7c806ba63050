#pragma once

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
#else
inline constexpr char kSeparator = '/';
inline constexpr const char* kSyncCall = "fsync";
inline constexpr const char* kReadCall = "read";
inline constexpr const char* kReadAtCall = "pread";
inline constexpr const char* kWriteCall = "write";
inline constexpr const char* kWriteAtCall = "pwrite";
inline constexpr const char* kProgramSuffix = "";
inline constexpr bool kUnnamedFiles = true;
#endif
