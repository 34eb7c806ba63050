#pragma once

#include <windows.h>

#include <string>

#include "platform/result.h"

// Win32 error codes as the neutral errno values that CError keeps, and in words.
namespace platform {

// The system's words for the Win32 error `code`, in UTF-8 as every cause's detail (result.h),
// on one line without the full stop they end with; empty when the system has none. `module`
// holds the texts of codes outside the system's table (winhttp.dll for WinHTTP's own): its
// table is searched first, then the system's.
std::string SystemErrorText(DWORD code, HMODULE module = nullptr);

// The errno value that stands for the Win32 error `code`; EIO for one without a counterpart.
int ErrnoOfWin32Error(DWORD code);

// The cause of the failed call `operation` on `subject` (UTF-8) from the Win32 error `code`,
// with "Windows error <code>: <the system's words>" as the detail.
CError Win32Error(DWORD code, const char* operation, std::string subject = {});

// The same from GetLastError() as it stands after the failed call.
CError LastError(const char* operation, std::string subject = {});

// The cause from an NTSTATUS that a BCrypt call returned.
CError StatusError(LONG status, const char* operation);

}  // namespace platform
