#pragma once

// The private messages that fs_copy posts to the main window (m_owner). wParam and lParam are
// the low 32 bits of the byte counts; the window prints them as signed 32-bit numbers.
inline constexpr unsigned WM_FS_COPY_PROGRESS = 0x468;  // total size, bytes copied so far
inline constexpr unsigned WM_FS_COPY_START = 0x469;     // 0, 0
inline constexpr unsigned WM_FS_COPY_END = 0x46A;       // 0, 0
inline constexpr unsigned WM_FS_COPY_ERROR = 0x46B;     // 0, 0
