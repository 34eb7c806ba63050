#pragma once

#include <cstddef>
#include <string>

#include "platform/result.h"

// The file is read sequentially in pieces of this size through one buffer, on both systems. A
// piece should still be in the processor's cache when the digest reads it after the system has
// copied it in, and large enough that the reads cost little. Chosen by
// `file_services_bench --only md5`, which tries 16 KiB to 2 MiB: from 128 KiB up the CPU times
// were within 2 % of each other, 256 KiB at or next to the best in three runs; smaller pieces
// cost more system time. It is also well inside the second-level cache of today's processors.
inline constexpr std::size_t kMd5PieceSize = 256 * 1024;

// Where fs_md5_file failed, and why.
struct CMd5Failure {
  enum class Step {
    Prepare,  // the file could not be opened or sized, or the hash not prepared
    Hash,     // reading or hashing failed
  };
  Step m_step = Step::Prepare;
  platform::CError m_cause;
};

// The MD5 digest of the file at `path` (unchanged): 32 lower-case hexadecimal characters.
// `pieceSize` is for the benchmark that chooses kMd5PieceSize.
platform::CResult<std::string, CMd5Failure> FsMd5File(const std::string& path,
                                                      std::size_t pieceSize = kMd5PieceSize);
