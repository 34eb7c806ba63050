#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "zip/zip_reader.h"

// Entry names as the page writes them: windows-1251 with "\" or "/" between folders alike. Inside
// an archive they are stored in the OEM code page (IBM 866) with "/", and their UTF-8 form goes
// beside them in the Unicode Path extra field for the tools that read it.

// The bytes to store for `entryName`.
std::string StoredZipEntryName(const std::string& entryName);
// The UTF-8 form of `entryName`, with "/" between folders.
std::string Utf8ZipEntryName(const std::string& entryName);

// The first entry whose name, taken into windows-1251, equals `entryName` ignoring the case of A
// to Z only, "/" and "\" counting as the same character. A name is taken from UTF-8 when it is
// flagged as UTF-8 or has a Unicode Path field bound to it, else from the OEM code page.
std::optional<std::size_t> FindZipEntry(const std::vector<zip::CZipEntry>& entries,
                                        const std::string& entryName);
