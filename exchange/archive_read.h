#pragma once

#include <string>

// fs_arhive_read: the text of entry `entryName` (windows-1251, "\" between folders) of the ZIP
// archive at `archivePath` (taken as given, not joined to the root), stored as UTF-8 and
// returned in windows-1251 up to its first zero byte; the empty string on any failure.
std::string FsArchiveRead(const std::string& archivePath, const std::string& entryName);
