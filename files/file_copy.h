#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/host_context.h"
#include "platform/result.h"

// The bytes copied between two progress messages. Measured on a 1 GiB copy with a post and a
// pump per chunk (bench/file_services_bench): 256 KiB 0.198 s, 1 MiB 0.169 s, 4 MiB 0.158 s,
// 8 MiB 0.158 s, 16 MiB 0.165 s, 64 MiB 0.168 s. 4 MiB is the smallest size at the top: the
// window is only served between chunks, so smaller chunks keep it answering on slow media.
inline constexpr std::size_t kCopyChunkSize = 4 << 20;

// Copies `source` to `target` (both unchanged), replacing an existing target only when the whole
// copy succeeds. Posts WM_FS_COPY_START to the owner first; then, once the data starts,
// WM_FS_COPY_PROGRESS (total, 0) and one more after every chunk, each followed by PumpMessages,
// so the start and progress messages are handled inside this call; finally WM_FS_COPY_END or
// WM_FS_COPY_ERROR, handled after the call has returned. A copy that fails before its data
// pumps nothing. The cause when the copy failed.
platform::CResult<void> FsCopy(const CHostContext& host, const std::string& source,
                               const std::string& target);
