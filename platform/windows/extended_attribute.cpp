#include "platform/extended_attribute.h"

#include <cerrno>

// Windows keeps no extended attributes of this kind. Its alternate data streams come closest,
// but they are not notes of the file everywhere: Wine keeps one as a file of its own that
// outlives the file it belongs to, where a note from a removed file would be read as one of its
// successor. So every file here is one of a file system without them: no note is found, none is
// kept.
namespace platform {

CResult<std::optional<std::string>> ReadExtendedAttribute(const CFile&, const char*) {
  return std::optional<std::string>();
}

CResult<void> WriteExtendedAttribute(const CFile&, const char* name, std::string_view) {
  return CError::System(ENOTSUP, "set extended attribute", name);
}

CResult<void> RemoveExtendedAttribute(const CFile&, const char*) {
  return {};
}

}  // namespace platform
