#pragma once

// The program's resources (downloader.rc), as the code and the resource script name them.
#define IDD_DOWNLOADER_DIALOG 102
#define IDS_ABOUTBOX 101
#define IDR_MAINFRAME 128
#define IDC_STOP 1000
#define IDC_PROGRESS 1002
// The system menu's About item.
#define IDM_ABOUTBOX 0x0010
