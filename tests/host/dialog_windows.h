#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/private_display.h"

// What the tests of the secondary windows and the pickers read off the display.

// A window's client area in screen pixels, and the frame the window manager drew around it.
struct CWindowGeometry {
  int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
  int m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;  // frame extents

  int OuterX() const { return m_x - m_left; }
  int OuterY() const { return m_y - m_top; }
  int OuterWidth() const { return m_width + m_left + m_right; }
  int OuterHeight() const { return m_height + m_top + m_bottom; }
};
CWindowGeometry ReadWindowGeometry(const CPrivateDisplay& display, const std::string& id);

// The titles of the windows shown on the display, whoever made them (untitled ones left out).
std::vector<std::string> ShownWindowTitles(const CPrivateDisplay& display);
// The control center's windows that are shown, by id.
std::vector<std::string> ShownKestraneWindows(const CPrivateDisplay& display);
// Waits until exactly `count` of them are shown; the ids, in the order the server lists them.
std::vector<std::string> WaitForShownKestraneWindows(const CPrivateDisplay& display,
                                                     std::size_t count);
// The id of the shown window with that title once it has the focus; "" after the time-out.
std::string WaitForActiveWindowNamed(const CPrivateDisplay& display, const std::string& title);
// An X property of the window as xprop prints it ("NAME(TYPE) = value").
std::string WindowProperty(const CPrivateDisplay& display, const std::string& id,
                           const std::string& property);
// Answers the focused file chooser with `path`: Ctrl+L opens its location bar, the path goes in
// there and Enter accepts it. xdotool types a character outside the keyboard map by remapping a
// spare key for it, and a busy client may read that key after the next remap (Cyrillic letters
// went missing under load), so the path is pasted from the clipboard instead, once xclip serves
// it. False when the clipboard never held the path.
bool EnterPathInChooser(const CPrivateDisplay& display, const std::filesystem::path& path);
