#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// An X server of the test's own (Xvfb on a free display number), with openbox managing it when
// asked: focus and window management are then what users have, and no other test's windows
// come in between. Both are stopped when the object goes.
class CPrivateDisplay {
 public:
  enum class WindowManager { None, Openbox };
  explicit CPrivateDisplay(WindowManager windowManager = WindowManager::Openbox,
                           const std::string& screen = "1280x1024x24");
  ~CPrivateDisplay();
  CPrivateDisplay(const CPrivateDisplay&) = delete;
  CPrivateDisplay& operator=(const CPrivateDisplay&) = delete;

  // ":<number>"
  const std::string& Name() const { return m_name; }
  // "DISPLAY=<name>", for a child's environment.
  std::string Environment() const { return "DISPLAY=" + m_name; }
  // Runs an X client (xdotool, xprop, import ...) on this display; its standard output.
  std::string Run(const std::vector<std::string>& argv) const;

 private:
  // "" once the server (and the window manager, when asked) run; otherwise what went wrong.
  std::string TryStart(WindowManager windowManager, const std::string& screen);

  pid_t m_server = -1;
  pid_t m_windowManager = -1;
  std::string m_name;
};
