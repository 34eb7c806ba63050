#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/result.h"

// The copy of one file in chunks, in place of the target platform's copy call with a progress
// routine. Paths are windows-1251 (see file_system.h).
namespace platform {

// Called once at the start of the data (copied 0) and after every chunk, with the source's size
// and the bytes copied so far.
using CopyProgressRoutine = std::function<void(std::uint64_t total, std::uint64_t copied)>;

// Copies the regular file `source` to `target` `chunkSize` bytes at a time, replacing an existing
// target file. The data goes to a file of its own that takes the target's place only when
// everything is in (CFileReplacement, which also says where a target is written in place): a
// failed copy leaves the old target as it was and nothing else. The copy keeps the source's
// permission bits and modification time, and its holes (a sparse source gives a sparse copy). A
// target without its owner's write bit is read-only and is not replaced. The cause of any
// failure; `progress` is not called when the copy fails before its data (source missing or not a
// regular file, target folder missing, target read-only).
CResult<void> CopyFileInChunks(const std::string& source, const std::string& target,
                               std::size_t chunkSize, const CopyProgressRoutine& progress);

}  // namespace platform
