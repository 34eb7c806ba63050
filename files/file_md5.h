#pragma once

#include <cstddef>
#include <string>

#include "platform/result.h"

// The file is read sequentially in pieces of this size through one buffer.
inline constexpr std::size_t kMd5PieceSize = 0x200000;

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
platform::CResult<std::string, CMd5Failure> FsMd5File(const std::string& path);
