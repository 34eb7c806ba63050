#include "platform/file_note.h"

#include <sys/xattr.h>

#include <cerrno>

#include "platform/posix/file_handle.h"
#include "platform/posix/system_calls.h"

// The note is an extended attribute of the file: it goes with the file and nothing else.

namespace platform {

namespace {

std::string AttributeName(std::string_view name) {
  return "user.kestrane." + std::string(name);
}

// "No such attribute" and "this file system keeps none" both mean: no note.
bool NoAttribute(int error) {
  return error == ENODATA || error == ENOTSUP;
}

}  // namespace

CResult<std::optional<std::string>> ReadFileNote(const CFile& file, std::string_view name) {
  const std::string attribute = AttributeName(name);
  // The value may change between asking its size and reading it: ERANGE means ask again.
  for (;;) {
    const ssize_t size = sys::fgetxattr(CFileHandle::Of(file), attribute.c_str(), nullptr, 0);
    if (size < 0) {
      if (NoAttribute(errno)) {
        return std::optional<std::string>();
      }
      return CError::FromErrno("fgetxattr", attribute);
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t read =
        sys::fgetxattr(CFileHandle::Of(file), attribute.c_str(), value.data(), value.size());
    if (read >= 0) {
      value.resize(static_cast<std::size_t>(read));
      return std::optional<std::string>(std::move(value));
    }
    if (errno != ERANGE) {
      if (NoAttribute(errno)) {
        return std::optional<std::string>();
      }
      return CError::FromErrno("fgetxattr", attribute);
    }
  }
}

CResult<void> WriteFileNote(const CFile& file, std::string_view name, std::string_view note) {
  const std::string attribute = AttributeName(name);
  if (sys::fsetxattr(CFileHandle::Of(file), attribute.c_str(), note.data(), note.size(), 0) != 0) {
    return CError::FromErrno("fsetxattr", attribute);
  }
  return {};
}

CResult<void> RemoveFileNote(const CFile& file, std::string_view name) {
  const std::string attribute = AttributeName(name);
  if (sys::fremovexattr(CFileHandle::Of(file), attribute.c_str()) != 0 && !NoAttribute(errno)) {
    return CError::FromErrno("fremovexattr", attribute);
  }
  return {};
}

}  // namespace platform
