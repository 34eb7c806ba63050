#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/md5_hash.h"

// The MD5 digest of one file, read sequentially in 2 MiB pieces through one buffer.
class CFileMD5 {
 public:
  static constexpr std::uint32_t kBufferSize = 0x200000;

  // Opens and sizes the file and prepares the hash; m_initialised tells whether that worked.
  explicit CFileMD5(const std::string& path);
  ~CFileMD5() { Reset(); }
  CFileMD5(const CFileMD5&) = delete;
  CFileMD5& operator=(const CFileMD5&) = delete;

  // Reads and hashes the next piece. True while more work remains; false when finished or
  // failed, which m_done tells apart.
  bool Step();
  // 32 lower-case hexadecimal characters once done, "" before.
  const std::string& Digest() const { return m_digest; }
  // Releases the hash, the file and the buffer, and clears everything.
  void Reset();

  bool m_initialised = false;
  bool m_done = false;
  std::string m_path;
  std::uint64_t m_fileSize = 0;
  std::uint64_t m_bytesHashed = 0;

 private:
  std::string m_digest;
  std::optional<platform::CFile> m_file;
  std::optional<platform::CMd5Hash> m_hash;
  std::unique_ptr<char[]> m_buffer;
  std::uint32_t m_bufferSize = kBufferSize;
};

// The digest of the file at `path` (unchanged): 32 lower-case hexadecimal characters,
// "INIT_FALSE" when the file or the hash could not be prepared, "CALC_FALSE" when reading or
// hashing failed.
std::string FsMd5File(const std::string& path);
