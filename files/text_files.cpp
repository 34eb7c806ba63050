#include "files/text_files.h"

#include <algorithm>

#include "common/convert_charset.h"
#include "common/read_whole_file.h"
#include "files/paths.h"
#include "platform/file_replacement.h"
#include "platform/narrow_string.h"

namespace {

// The file's text up to its first zero byte; empty when it is missing, unreadable or empty.
std::string ReadText(const CHostContext& host, const std::string& name, const std::string& folder) {
  auto contents = ReadWholeFile(FolderWithSeparator(host, folder) + name);
  if (!contents) {
    return {};
  }
  contents->resize(platform::NarrowString(*contents).size());
  return std::move(*contents);
}

}  // namespace

std::string FsRead(const CHostContext& host, const std::string& name, const std::string& folder) {
  return ConvertCharset(kCharsetUtf8, ReadText(host, name, folder), kCharsetWindows1251);
}

std::string FsRead1251(const CHostContext& host, const std::string& name,
                       const std::string& folder) {
  return ReadText(host, name, folder);
}

std::int32_t FsWrite(const std::string& path, const std::string& text) {
  return WriteTextFile(path, text).value_or(0);
}

platform::CResult<std::int32_t> WriteTextFile(const std::string& path, const std::string& text) {
  std::string utf8 = ConvertCharset(kCharsetWindows1251, text, kCharsetUtf8);
  if (auto replaced = platform::ReplaceFileContents(path, utf8); !replaced) {
    return replaced.error();
  }
  return static_cast<std::int32_t>(utf8.size());
}
