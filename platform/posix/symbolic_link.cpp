#include "platform/symbolic_link.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "platform/posix/system_calls.h"
#include "platform/random_token.h"

namespace platform {

namespace {

// The text of the symbolic link at `osPath`, whatever its length.
CResult<std::string> LinkText(const std::string& osPath) {
  std::string text(256, '\0');
  for (;;) {
    ssize_t length = sys::readlink(osPath.c_str(), text.data(), text.size());
    if (length < 0) {
      return CError::FromErrno("readlink", osPath);
    }
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

}  // namespace

CResult<LinkPlace> PointLinkAt(const std::string& link, const std::string& target) {
  const std::string osLink = ToOsPath(link);
  const std::string osTarget = ToOsPath(target);
  struct stat status {};
  if (sys::lstat(osLink.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      return CError::FromErrno("lstat", osLink);
    }
    if (sys::symlink(osTarget.c_str(), osLink.c_str()) != 0) {
      return CError::FromErrno("symlink", osLink);
    }
    return LinkPlace::Missing;
  }
  if (!S_ISLNK(status.st_mode)) {
    return LinkPlace::NotALink;
  }
  auto text = LinkText(osLink);
  if (!text) {
    return text.error();
  }
  if (*text == osTarget) {
    return LinkPlace::Current;
  }
  // A new link under a name of its own, then renamed over the old one: rename replaces a link
  // atomically, and a crash in between leaves only the spare name.
  auto random = RandomHex(6);
  if (!random) {
    return random.error();
  }
  const std::string spare = osLink + ".new-" + *random;
  if (sys::symlink(osTarget.c_str(), spare.c_str()) != 0) {
    return CError::FromErrno("symlink", spare);
  }
  if (sys::rename(spare.c_str(), osLink.c_str()) != 0) {
    CError cause = CError::FromErrno("rename", spare);
    sys::unlink(spare.c_str());
    return cause;
  }
  return LinkPlace::Stale;
}

}  // namespace platform
