#include "files/file_md5.h"

#include <algorithm>
#include <memory>

#include "platform/file.h"
#include "platform/md5_hash.h"

namespace {

using Failure = platform::CResult<std::string, CMd5Failure>;

Failure Failed(CMd5Failure::Step step, const platform::CError& cause) {
  return CMd5Failure{step, cause};
}

// The open file, its hash and the one buffer that every piece passes through.
class CFileDigest {
 public:
  CFileDigest(platform::CFile file, platform::CMd5Hash hash, std::size_t pieceSize)
      : m_file(std::move(file)),
        m_hash(std::move(hash)),
        m_pieceSize(pieceSize),
        m_buffer(std::make_unique<char[]>(pieceSize)) {}

  // Reads to the end and returns the digest in hexadecimal.
  platform::CResult<std::string> Compute() {
    m_file.AdviseSequentialReading();
    for (;;) {
      auto count = m_file.Read(m_buffer.get(), m_pieceSize);
      if (!count) {
        return count.error();
      }
      if (*count == 0) {
        break;
      }
      if (auto updated = m_hash.Update(m_buffer.get(), *count); !updated) {
        return updated.error();
      }
    }
    auto digest = m_hash.Finish();
    if (!digest) {
      return digest.error();
    }
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : *digest) {
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0x0F];
    }
    return text;
  }

 private:
  platform::CFile m_file;
  platform::CMd5Hash m_hash;
  std::size_t m_pieceSize;
  std::unique_ptr<char[]> m_buffer;
};

}  // namespace

platform::CResult<std::string, CMd5Failure> FsMd5File(const std::string& path,
                                                      std::size_t pieceSize) {
  auto file = platform::CFile::OpenForReading(path);
  if (!file) {
    return Failed(CMd5Failure::Step::Prepare, file.error());
  }
  if (auto size = file->Size(); !size) {
    return Failed(CMd5Failure::Step::Prepare, size.error());
  }
  auto hash = platform::CMd5Hash::Create();
  if (!hash) {
    return Failed(CMd5Failure::Step::Prepare, hash.error());
  }
  auto digest = CFileDigest(std::move(*file), std::move(*hash), std::max<std::size_t>(pieceSize, 1))
                    .Compute();
  if (!digest) {
    return Failed(CMd5Failure::Step::Hash, digest.error());
  }
  return std::move(*digest);
}
