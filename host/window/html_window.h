#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/bridge/bridge_window.h"
#include "host/transport/bridge_server.h"
#include "host/window/pop_up_rule.h"
#include "host/window/web_sandbox.h"

class CPopUpEvents;

// What the main window and the secondary windows share: a GTK window whose client area is one
// web view with a web process of its own, the page's bridge (registered with the transport under
// the view's page id), no context menu, Enter and Escape left to the page, and the calls into
// the page's script. Strings are windows-1251 unless said otherwise.
class CHtmlWindow : public IBridgeWindow, public IBridgePage, public IChainedWindow {
 public:
  // `mainWindow` is the application's main window (null: this one is it); `popUpEvents` is the
  // main window's, which hears of this window's clicks once it is made. The window itself is
  // made by Create().
  CHtmlWindow(CHostContext& host, CBridgeServer* server, CHtmlWindow* mainWindow,
              CPopUpEvents& popUpEvents);
  ~CHtmlWindow() override;
  CHtmlWindow(const CHtmlWindow&) = delete;
  CHtmlWindow& operator=(const CHtmlWindow&) = delete;

  // Makes the window (hidden) and its view. Once only. The main window makes the web context of
  // every window, with `sandbox`; a secondary window's view shares it and ignores the argument.
  void Create(const CWebSandbox& sandbox = {});
  GtkWindow* Window() const { return GTK_WINDOW(m_window); }
  WebKitWebView* View() const { return m_view; }
  // True once the GTK window has been destroyed (closed by any way).
  bool IsDestroyed() const { return m_destroyed; }

  // Starts loading `uri` (UTF-8) and returns at once.
  void Navigate(const std::string& uri);
  // Loads "about:blank" and dispatches messages until it has loaded (the ready state reaching
  // complete); no time limit, as the window is not shown yet and has nothing else to do.
  void LoadBlankPageAndWait();
  // Starts loading the local file `path` (windows-1251) as a file URI; a relative path (an empty
  // interface folder) is taken from the current folder.
  void NavigateToFile(const std::string& path);
  // True once the document last navigated to has finished loading (or failed to).
  bool IsLoadComplete() const { return m_loadComplete; }

  // True while the view shows a document loaded from a local file.
  bool ShowsLocalDocument() const;
  // True when the page's current document has a global member of that name.
  bool HasScriptFunction(const std::string& name);
  // Runs "name(argumentText);" in the page's global scope when the global exists; what the
  // script does or throws stays in the page. True when the text was run.
  bool CallScriptFunction(const std::string& name, const std::string& argumentText);

  // Ends this window's modal run: the window is destroyed from the main loop, after the bridge
  // call that asked for it has answered.
  void EndDialog();

  // IBridgePage.
  bool AwaitLocalDocument() override;
  IBridgeWindow& BridgeWindow() override { return *this; }

  // IBridgeWindow. The pickers and dialog_open are in window_dialogs.cpp.
  std::string SelectFolder() override;
  std::string SelectFile(const std::string& filter) override;
  std::int32_t OpenDialog(const CDialogRequest& request) override;
  void CloseDialog() override;
  void TerminateApplication() override;
  void SetCaption(const std::string& caption) override;

  // IChainedWindow: the pop-up rule (pop_up_rule.h) sees the chain of windows through these.
  IChainedWindow* Secondary() override { return m_secondary.get(); }
  bool IsModeless() const override { return false; }
  void CloseSecondary() override;

  // Expires when this object goes. A nested loop run on behalf of a window checks it when it
  // returns: the window may have been freed meanwhile (its opener opened another window).
  std::weak_ptr<void> Lifetime() const { return m_lifetime; }

 protected:
  CHostContext& m_host;
  CBridgeServer* m_server;
  CHtmlWindow* m_mainWindow;
  CPopUpEvents& m_popUpEvents;
  GtkWidget* m_window = nullptr;
  WebKitWebView* m_view = nullptr;

 private:
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer);
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void OnWindowDestroyed(GtkWidget*, gpointer self);

  // The secondary window that this window's page opened, owned by this window.
  std::unique_ptr<CHtmlWindow> m_secondary;
  std::uint64_t m_pageId = 0;
  bool m_destroyed = false;
  bool m_endRequested = false;
  bool m_loadComplete = false;
  // Documents the view has committed to: a commit tells a waiting call that the view has caught up.
  std::uint64_t m_commits = 0;
  bool m_inspectorEnabled = false;
  std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
