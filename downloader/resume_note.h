#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/result.h"

// Where a partial target keeps its resume record (resume_record.h): a short note that belongs
// to that very file and to no other put in its place. Each system keeps it its own way
// (posix/resume_note.cpp, win32/resume_note.cpp); a target that cannot keep one simply has none,
// and its download then starts from byte 0.

// The target's note; nullopt when it has none (or keeps none at all).
platform::CResult<std::optional<std::string>> ReadResumeNote(const platform::CFile& target);
platform::CResult<void> WriteResumeNote(const platform::CFile& target, std::string_view note);
// Succeeds when the target has no note afterwards, whether it had one or not.
platform::CResult<void> RemoveResumeNote(const platform::CFile& target);
