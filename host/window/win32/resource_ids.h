#pragma once

// The control center's resources (kestrane.rc), as the code and the resource script name them.
#define IDD_KESTRANE_DIALOG 102  // the main window
#define IDR_MAINFRAME 128        // the application icon
#define IDD_TOOL_WINDOW 129      // a secondary window with the tool-window frame
#define IDD_DIALOG_WINDOW 130    // a secondary window with the ordinary dialog frame
