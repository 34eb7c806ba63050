#include "platform/extended_attribute.h"

#include <sys/xattr.h>

#include <cerrno>

#include "platform/posix/file_handle.h"
#include "platform/posix/system_calls.h"

namespace platform {

namespace {

// "No such attribute" and "this file system keeps none" both mean: no note.
bool NoAttribute(int error) {
  return error == ENODATA || error == ENOTSUP;
}

}  // namespace

CResult<std::optional<std::string>> ReadExtendedAttribute(const CFile& file, const char* name) {
  // The value may change between asking its size and reading it: ERANGE means ask again.
  for (;;) {
    const ssize_t size = sys::fgetxattr(CFileHandle::Of(file), name, nullptr, 0);
    if (size < 0) {
      if (NoAttribute(errno)) {
        return std::optional<std::string>();
      }
      return CError::FromErrno("fgetxattr", name);
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t read = sys::fgetxattr(CFileHandle::Of(file), name, value.data(), value.size());
    if (read >= 0) {
      value.resize(static_cast<std::size_t>(read));
      return std::optional<std::string>(std::move(value));
    }
    if (errno != ERANGE) {
      if (NoAttribute(errno)) {
        return std::optional<std::string>();
      }
      return CError::FromErrno("fgetxattr", name);
    }
  }
}

CResult<void> WriteExtendedAttribute(const CFile& file, const char* name, std::string_view value) {
  if (sys::fsetxattr(CFileHandle::Of(file), name, value.data(), value.size(), 0) != 0) {
    return CError::FromErrno("fsetxattr", name);
  }
  return {};
}

CResult<void> RemoveExtendedAttribute(const CFile& file, const char* name) {
  if (sys::fremovexattr(CFileHandle::Of(file), name) != 0 && !NoAttribute(errno)) {
    return CError::FromErrno("fremovexattr", name);
  }
  return {};
}

}  // namespace platform
