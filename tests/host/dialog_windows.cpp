#include "tests/host/dialog_windows.h"

#include <cstdio>
#include <sstream>

#include "tests/support/child_process.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The number after `label` in xwininfo's report.
int FieldAfter(const std::string& text, const std::string& label) {
  std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + label.size()));
}

}  // namespace

CWindowGeometry ReadWindowGeometry(const CPrivateDisplay& display, const std::string& id) {
  std::string info = display.Run({"xwininfo", "-id", id});
  CWindowGeometry geometry;
  geometry.m_x = FieldAfter(info, "Absolute upper-left X:");
  geometry.m_y = FieldAfter(info, "Absolute upper-left Y:");
  geometry.m_width = FieldAfter(info, "Width:");
  geometry.m_height = FieldAfter(info, "Height:");
  std::string extents = WindowProperty(display, id, "_NET_FRAME_EXTENTS");
  std::size_t equals = extents.find('=');
  if (equals != std::string::npos) {
    std::sscanf(extents.c_str() + equals + 1, "%d, %d, %d, %d", &geometry.m_left, &geometry.m_right,
                &geometry.m_top, &geometry.m_bottom);
  }
  return geometry;
}

std::vector<std::string> ShownWindowTitles(const CPrivateDisplay& display) {
  std::vector<std::string> titles;
  for (const std::string& id :
       Lines(display.Run({"xdotool", "search", "--onlyvisible", "--name", ""}))) {
    std::string title = display.Run({"xdotool", "getwindowname", id});
    title = title.substr(0, title.find('\n'));
    if (!title.empty()) {
      titles.push_back(title);
    }
  }
  return titles;
}

std::vector<std::string> ShownKestraneWindows(const CPrivateDisplay& display) {
  return Lines(display.Run({"xdotool", "search", "--onlyvisible", "--class", "kestrane"}));
}

std::vector<std::string> WaitForShownKestraneWindows(const CPrivateDisplay& display,
                                                     std::size_t count) {
  std::vector<std::string> windows;
  WaitFor([&] {
    windows = ShownKestraneWindows(display);
    return windows.size() == count;
  });
  return windows;
}

std::string WaitForActiveWindowNamed(const CPrivateDisplay& display, const std::string& title) {
  std::string id;
  WaitFor([&] {
    auto found = Lines(display.Run({"xdotool", "search", "--onlyvisible", "--name", title}));
    auto active = Lines(display.Run({"xdotool", "getactivewindow"}));
    id = found.size() == 1 && active == found ? found[0] : "";
    return !id.empty();
  });
  return id;
}

std::string WindowProperty(const CPrivateDisplay& display, const std::string& id,
                           const std::string& property) {
  std::string value = display.Run({"xprop", "-id", id, property});
  while (!value.empty() && value.back() == '\n') {
    value.pop_back();
  }
  return value;
}

bool EnterPathInChooser(const CPrivateDisplay& display, const std::filesystem::path& path) {
  display.Run({"sh", "-c", "printf %s \"$1\" | xclip -selection clipboard >/dev/null 2>&1", "sh",
               path.string()});
  if (!WaitFor([&] {
        return display.Run({"xclip", "-o", "-selection", "clipboard"}) == path.string();
      })) {
    return false;
  }
  display.Run({"xdotool", "key", "ctrl+l"});
  display.Run({"xdotool", "key", "ctrl+v"});
  display.Run({"xdotool", "key", "Return"});
  return true;
}
