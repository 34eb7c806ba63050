#include "common/read_whole_file.h"

#include <exception>

#include "platform/file.h"
#include "platform/file_system.h"

std::optional<std::string> ReadWholeFile(const std::string& path) {
  auto file = platform::CFile::OpenForReading(path);
  if (!file) {
    return std::nullopt;
  }
  auto size = platform::FileSizeByPath(path);
  if (!size) {
    return std::nullopt;
  }
  std::string contents;
  try {
    contents.resize(*size);
  } catch (const std::exception&) {  // bad_alloc or length_error: no block to be had
    return std::nullopt;
  }
  auto count = file->Read(contents.data(), contents.size());
  if (!count) {
    return std::nullopt;
  }
  contents.resize(*count);
  return contents;
}
