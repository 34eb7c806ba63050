#pragma once

#include <optional>
#include <string>

// Reads the whole file at `path` (windows-1251) in one read. Nullopt when the file cannot be
// opened or sized; otherwise the bytes actually read, which may hold zero bytes: readers of text
// cut it at the first one. An empty file reads as an empty string; the callers that treat it as
// a failure say so themselves.
std::optional<std::string> ReadWholeFile(const std::string& path);
