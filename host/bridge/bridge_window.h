#pragma once

#include <cstdint>
#include <string>

// What `dialog_open` asks for: a page of the interface folder in a secondary window placed
// relative to the caller's client area.
struct CDialogRequest {
  std::string m_page;
  std::int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
  bool m_modeless = false, m_resizable = false, m_toolWindow = false;
};

// The window on whose behalf a bridge call runs: the window whose page made the call.
// Strings are windows-1251.
class IBridgeWindow {
 public:
  virtual ~IBridgeWindow() = default;
  virtual std::string SelectFolder() = 0;
  virtual std::string SelectFile(const std::string& filter) = 0;
  virtual std::int32_t OpenDialog(const CDialogRequest& request) = 0;
  virtual void CloseDialog() = 0;
  virtual void TerminateApplication() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
};

// The headless host's stand-in: there is no window, so the window methods do nothing and
// answer 0 or the empty string.
class CNoWindow final : public IBridgeWindow {
 public:
  std::string SelectFolder() override { return {}; }
  std::string SelectFile(const std::string&) override { return {}; }
  std::int32_t OpenDialog(const CDialogRequest&) override { return 0; }
  void CloseDialog() override {}
  void TerminateApplication() override {}
  void SetCaption(const std::string&) override {}
};
