#include "common/read_whole_file.h"

#include <algorithm>
#include <exception>

#include "platform/bounded_append.h"
#include "platform/file.h"

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  auto file = platform::CFile::OpenForReading(path);
  if (!file) {
    return std::nullopt;
  }
  auto size = file->Size();
  if (!size) {
    return std::nullopt;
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
        return std::nullopt;
      }
      if (!platform::AppendWithinLimit(contents, std::string_view(piece).substr(0, *count),
                                       limit)) {
        return std::nullopt;
      }
      if (*count < piece.size()) {
        return contents;
      }
    }
  } catch (const std::exception&) {  // bad_alloc or length_error: no block to be had
    return std::nullopt;
  }
}
