#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

// The file-system calls of both programs. Every path here is windows-1251 text, as paths are
// everywhere inside the programs; at this boundary it becomes the OS form (ToOsPath), and "/"
// and "\" both count as separators, so paths written in either system's form keep working. A
// relative path is resolved against the current folder.
namespace platform {

// The OS form of `path` that the system calls take: UTF-8, every separator the system's own ("/"
// on Linux, "\" on Windows, where the backend turns it into UTF-16 at each call).
std::string ToOsPath(std::string_view path);

// `folder` with the system's separator appended unless it already ends with one ("/" or "\"),
// so that a name can follow it; "" becomes the separator alone.
std::string WithTrailingSeparator(std::string folder);

// True when anything (file, folder, device) exists at `path`; existence only, no permission test.
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);
// IsFolder with the cause when the path cannot be looked at (false for nothing there).
CResult<bool> IsFolderChecked(const std::string& path);

// Creates one folder level with the default permissions; fails when it exists already (EEXIST)
// or its parent is missing (ENOENT).
CResult<void> CreateFolder(const std::string& path);

// Deletes one file; never removes a folder (EISDIR) or a read-only file, one without its owner's
// write bit (EACCES), whoever asks.
CResult<void> DeleteFile(const std::string& path);

// Renames `source` to `target` on the same volume, replacing an existing target file; a move to
// another volume fails (EXDEV) instead of turning into a copy, and so do a folder target
// (EISDIR), a read-only target file (EACCES, as for DeleteFile) and a folder source whose target
// name is taken (ENOTDIR): a folder replaces nothing.
CResult<void> MoveFileReplacing(const std::string& source, const std::string& target);

CResult<std::uint64_t> FileSizeByPath(const std::string& path);

// Full path of the running program file (windows-1251): /proc/self/exe, GetModuleFileNameW.
std::string ProgramFilePath();

// Makes `folder` the process's current folder.
CResult<void> SetCurrentFolder(const std::string& folder);

}  // namespace platform
