#include "common/read_whole_file.h"

#include <algorithm>
#include <cerrno>
#include <exception>

#include "platform/bounded_append.h"
#include "platform/file.h"
#include "platform/file_system.h"

platform::CResult<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  auto file = platform::CFile::OpenForReading(path);
  if (!file) {
    return file.error();
  }
  auto size = file->Size();
  if (!size) {
    return size.error();
  }
  constexpr std::size_t kPiece = 1 << 20;
  std::string contents;
  try {
    // The size is only a hint: the file may grow, shrink or say nothing (0) while it is read.
    contents.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*size, limit)));
    std::string piece(kPiece, '\0');
    for (;;) {
      auto count = file->Read(piece.data(), piece.size());
      if (!count) {
        return count.error();
      }
      if (!platform::AppendWithinLimit(contents, std::string_view(piece).substr(0, *count),
                                       limit)) {
        return platform::CError::System(EFBIG, "read", platform::ToOsPath(path));
      }
      if (*count < piece.size()) {
        return contents;
      }
    }
  } catch (const std::exception&) {  // bad_alloc or length_error: no block to be had
    return platform::CError::System(ENOMEM, "read", platform::ToOsPath(path));
  }
}
