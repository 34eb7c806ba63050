#pragma once

#include <cstdint>
#include <string>

#include "core/host_context.h"
#include "platform/result.h"

// The page's text files. Texts inside are windows-1251; files hold UTF-8 (fs_read, fs_write) or
// windows-1251 (fs_read_1251) as raw bytes: no newline translation, no byte-order mark.

// The text of folder/name (folder: the root when empty) converted from UTF-8; the text before
// the first invalid or unconvertible sequence; empty on any failure.
std::string FsRead(const CHostContext& host, const std::string& name, const std::string& folder);

// The bytes of folder/name up to the first zero byte, untouched; empty on any failure.
std::string FsRead1251(const CHostContext& host, const std::string& name,
                       const std::string& folder);

// Replaces the file at `path` (unchanged) with `text` as UTF-8. Returns the number of bytes
// written, or 0 when the text is empty or the write failed; a failed write leaves the previous
// content in place.
std::int32_t FsWrite(const std::string& path, const std::string& text);

// FsWrite with the cause of a failed write kept.
platform::CResult<std::int32_t> WriteTextFile(const std::string& path, const std::string& text);
