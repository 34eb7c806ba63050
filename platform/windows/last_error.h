#pragma once

#include <windows.h>

#include <string>

#include "platform/result.h"

// Win32 error codes as the neutral errno values that CError keeps.
namespace platform {

// The errno value that stands for the Win32 error `code`; EIO for one without a counterpart.
int ErrnoOfWin32Error(DWORD code);

// The cause of the failed call `operation` on `subject` (UTF-8) from the Win32 error `code`,
// with the system's own text for it as the detail.
CError Win32Error(DWORD code, const char* operation, std::string subject = {});

// The same from GetLastError() as it stands after the failed call.
CError LastError(const char* operation, std::string subject = {});

// The cause from an NTSTATUS that a BCrypt call returned.
CError StatusError(LONG status, const char* operation);

}  // namespace platform
