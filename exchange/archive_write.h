#pragma once

#include <cstdint>
#include <string>

#include "zip/zip_error.h"

// fs_arhive_write: stores `text` as UTF-8 under `entryName` (windows-1251, "\" between folders)
// in the existing ZIP archive at `archivePath` (taken as given, not joined to the root),
// replacing an entry of that name. The cause of any failure; a failure leaves the archive as it
// was, and a missing or empty file is neither created nor changed.
zip::CZipResult<void> FsArchiveWrite(const std::string& archivePath, const std::string& entryName,
                                     const std::string& text);
