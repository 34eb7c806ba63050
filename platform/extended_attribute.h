#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/result.h"

namespace platform {

// Extended attributes of an open file ("user." names): small notes that travel with the file
// without touching its bytes. A file system without them fails the write (ENOTSUP); a reader
// then finds no note.

// The attribute's value, or nullopt when the file has none of that name (or the file system
// keeps none at all).
CResult<std::optional<std::string>> ReadExtendedAttribute(const CFile& file, const char* name);

CResult<void> WriteExtendedAttribute(const CFile& file, const char* name, std::string_view value);

// Succeeds when the file has no attribute of that name afterwards, whether it had one or not.
CResult<void> RemoveExtendedAttribute(const CFile& file, const char* name);

}  // namespace platform
