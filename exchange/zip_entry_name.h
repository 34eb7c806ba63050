#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "zip/zip_reader.h"

// Entry names as the page writes them: windows-1251 with "\" between folders. Inside an archive
// they are stored in the OEM code page (IBM 866) with "/".

// The bytes to store for `entryName`.
std::string StoredZipEntryName(const std::string& entryName);

// The first entry whose name, taken into windows-1251 with every "/" turned into "\", equals
// `entryName` ignoring the case of A to Z only. A name flagged as UTF-8 is taken from UTF-8.
std::optional<std::size_t> FindZipEntry(const std::vector<zip::CZipEntry>& entries,
                                        const std::string& entryName);
