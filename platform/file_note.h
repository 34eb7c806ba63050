#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/result.h"

namespace platform {

// A short note that belongs to one open file and to no other put in its place later: what a
// program keeps about a file without touching its bytes. `name` (lowercase ASCII letters) tells
// one program's notes from another's. Each system keeps it its own way:
//
// - POSIX: an extended attribute of the file, "user.kestrane.<name>". It goes with the file and
//   is replaced whole by one call. A file system without extended attributes keeps none: a read
//   finds no note there, a write fails (ENOTSUP).
// - Windows: a hidden file beside it, "<file>.kestrane-<name>", whose first line names the file
//   (its volume's serial number and its file index) and whose rest is the note. Written by the
//   durable replace (file_replacement.h), so that a crash leaves the old note or the new one,
//   never a torn one. It outlives a file deleted by hand, so it counts only for the very file it
//   names. (Not an alternate data stream: FAT32, exFAT and many network shares keep none, and
//   Wine keeps one as a file that outlives its base file.)

// The file's note; nullopt when it has none, one left by another file, or keeps none at all.
CResult<std::optional<std::string>> ReadFileNote(const CFile& file, std::string_view name);

// Gives the file `note`, in place of the one it had.
CResult<void> WriteFileNote(const CFile& file, std::string_view name, std::string_view note);

// Succeeds when the file has no note afterwards, whether it had one or not.
CResult<void> RemoveFileNote(const CFile& file, std::string_view name);

}  // namespace platform
