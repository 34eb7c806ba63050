#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "downloader/download_run.h"
#include "platform/result.h"

// The full path of the next task file in `taskFolder`: the first "*.xml" entry in name order,
// taken only when it is a regular file. Empty when there is none, which ends the run; the cause
// when the folder cannot be read.
platform::CResult<std::string> FindNextTaskFile(const std::string& taskFolder);

// The text of a task file, up to its first zero byte; an empty file reads as an empty text.
// The cause when the file cannot be opened or read.
platform::CResult<std::string> ReadTaskFile(const std::string& path);

// Cuts the four task values out of `text` (UTF-8 as read). Returns 0 and replaces `task` on
// success; returns -1 and leaves `task` as it was when the text is not a task file.
int ParseTaskFile(std::string_view text, DownloadTask& task);

// The target's file name taken from a task's URL: what follows its last "/" (the whole URL when
// it has none; a query stays part of the name).
std::string TargetNameFromUrl(std::string_view url);

// Whether `name` names a file inside the target folder and nothing else. A URL is outside input,
// so its last segment is refused when it is empty, "." or "..", or holds a separator ("/", or
// "\\", which this build also takes as one), as written or once its %XX escapes are decoded.
bool IsPlainTargetName(std::string_view name);
