#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/bridge/bridge_window.h"
#include "host/transport/bridge_server.h"

// What the main window and the secondary windows share: a GTK window whose client area is one
// web view with a web process of its own, the page's bridge (registered with the transport under
// the view's page id), no context menu, Enter and Escape left to the page, and the calls into
// the page's script. Strings are windows-1251 unless said otherwise.
class CHtmlWindow : public IBridgeWindow, public IBridgePage {
 public:
  // `mainWindow` is the application's main window (null: this one is it). The window itself is
  // made by Create().
  CHtmlWindow(CHostContext& host, CBridgeServer* server, CHtmlWindow* mainWindow);
  ~CHtmlWindow() override;
  CHtmlWindow(const CHtmlWindow&) = delete;
  CHtmlWindow& operator=(const CHtmlWindow&) = delete;

  // Makes the window (hidden) and its view. Once only.
  void Create();
  GtkWindow* Window() const { return GTK_WINDOW(m_window); }
  WebKitWebView* View() const { return m_view; }
  // True once the GTK window has been destroyed (closed by any way).
  bool IsDestroyed() const { return m_destroyed; }

  // Starts loading `uri` (UTF-8) and returns at once.
  void Navigate(const std::string& uri);
  // Loads "about:blank" and dispatches messages until it has loaded (the ready state reaching
  // complete); no time limit, as the window is not shown yet and has nothing else to do.
  void LoadBlankPageAndWait();

  // True when the page's current document has a global member of that name.
  bool HasScriptFunction(const std::string& name);
  // Runs "name(argumentText);" in the page's global scope when the global exists; what the
  // script does or throws stays in the page. True when the text was run.
  bool CallScriptFunction(const std::string& name, const std::string& argumentText);

  // Ends this window's modal run: the window is destroyed from the main loop, after the bridge
  // call that asked for it has answered.
  void EndDialog();

  // IBridgePage.
  bool ShowsLocalDocument() const override;
  IBridgeWindow& BridgeWindow() override { return *this; }

  // IBridgeWindow. The secondary windows and the pickers are not built yet: they answer as a
  // host without them does (0 and "").
  std::string SelectFolder() override { return {}; }
  std::string SelectFile(const std::string&) override { return {}; }
  std::int32_t OpenDialog(const CDialogRequest&) override { return 0; }
  void CloseDialog() override;
  void TerminateApplication() override;
  void SetCaption(const std::string& caption) override;

  // A secondary window opened modeless (a pop-up); the main window closes such a window when
  // the user clicks back into it.
  virtual bool IsModeless() const { return false; }

  // The secondary window that this window's page opened, owned by this window.
  std::unique_ptr<CHtmlWindow> m_secondary;

 protected:
  CHostContext& m_host;
  CBridgeServer* m_server;
  CHtmlWindow* m_mainWindow;
  GtkWidget* m_window = nullptr;
  WebKitWebView* m_view = nullptr;

 private:
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer);
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void OnWindowDestroyed(GtkWidget*, gpointer self);

  std::uint64_t m_pageId = 0;
  bool m_destroyed = false;
  bool m_endRequested = false;
  bool m_loadComplete = false;
  bool m_inspectorEnabled = false;
};
