#pragma once

#include <vector>

#include "common/icon_picture.h"

// The programs' application icons: one blue tile, each program with its own white sign on it.
// Every form of an icon (the windows' icons on either system, the Windows icon file, the menu's
// pictures) comes from this drawing.
enum class AppIconSign {
  Download,       // the downloader: an arrow pointing down onto a tray
  ControlCenter,  // the control center: a window with a title bar and two panes
};

// The sizes of the icon images a window or an icon file carries, largest first.
inline constexpr int kAppIconSizes[] = {48, 32, 16};

// The icon as shapes in the square (0, 0)-(size, size).
std::vector<CIconShape> DrawApplicationIconShapes(double size, AppIconSign sign);

// The icon painted at `size` × `size` pixels.
std::vector<CIconPixel> PaintApplicationIcon(int size, AppIconSign sign);
