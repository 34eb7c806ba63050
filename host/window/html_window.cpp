#include "host/window/html_window.h"

#include <gdk/gdkkeysyms.h>

#include <cstdlib>
#include <cstring>

#include "host/window/pop_up_events.h"
#include "host/window/web_context.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/message_loop.h"

namespace {

// Page authors switch on WebKit's Web Inspector with KESTRANE_INSPECTOR=1; users never see it.
bool InspectorRequested() {
  const char* value = std::getenv("KESTRANE_INSPECTOR");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

CHtmlWindow::CHtmlWindow(CHostContext& host, CBridgeServer* server, CHtmlWindow* mainWindow,
                         CPopUpEvents& popUpEvents)
    : m_host(host),
      m_server(server),
      m_mainWindow(mainWindow != nullptr ? mainWindow : this),
      m_popUpEvents(popUpEvents) {}

CHtmlWindow::~CHtmlWindow() {
  m_secondary.reset();
  if (m_server != nullptr && m_pageId != 0) {
    m_server->UnregisterPage(m_pageId);
  }
  if (m_window != nullptr && !m_destroyed) {
    gtk_widget_destroy(m_window);
  }
}

void CHtmlWindow::Create(const CWebSandbox& sandbox) {
  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Every window's view shares the main window's context, so that all share one network
  // process; each still gets a web process of its own (see web_context.h).
  WebKitWebContext* context = nullptr;
  if (m_mainWindow != this && m_mainWindow->m_view != nullptr) {
    context = WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_view_get_context(m_mainWindow->m_view)));
  } else {
    context = CreateWindowWebContext(platform::ToOsPath(m_host.m_appDir + "kestrane-webext/"),
                                     m_server, sandbox);
  }
  m_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  g_object_unref(context);
  m_inspectorEnabled = InspectorRequested();
  WebKitSettings* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_developer_extras(settings, m_inspectorEnabled);
  // No cache of pages for Back and Forward: a page restored from it keeps its bridge object but
  // not the script context that kestrane's progress callbacks reach, and a desktop window of
  // local pages gains nothing from it. Going back loads the page afresh.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));

  g_signal_connect(m_view, "context-menu", G_CALLBACK(&CHtmlWindow::OnContextMenu), this);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(&CHtmlWindow::OnLoadChanged), this);
  g_signal_connect(m_window, "key-press-event", G_CALLBACK(&CHtmlWindow::OnKeyPress), this);
  g_signal_connect(m_window, "destroy", G_CALLBACK(&CHtmlWindow::OnWindowDestroyed), this);
  m_popUpEvents.Watch(*this, m_window, GTK_WIDGET(m_view));

  m_pageId = webkit_web_view_get_page_id(m_view);
  if (m_server != nullptr) {
    m_server->RegisterPage(m_pageId, this);
  }
}

void CHtmlWindow::Navigate(const std::string& uri) {
  if (m_view != nullptr && !m_destroyed) {
    m_loadComplete = false;
    webkit_web_view_load_uri(m_view, uri.c_str());
  }
}

void CHtmlWindow::LoadBlankPageAndWait() {
  Navigate("about:blank");
  platform::RunMessagesUntil([this] { return m_loadComplete || m_destroyed; });
}

void CHtmlWindow::NavigateToFile(const std::string& path) {
  // A file URI with every unsafe byte escaped: spaces, '#', '%' and non-ASCII names survive.
  std::string osPath = platform::ToOsPath(path);
  if (osPath.empty() || osPath[0] != '/') {
    // An empty interface folder leaves a bare page name, found from the current folder.
    gchar* current = g_get_current_dir();
    osPath = std::string(current) + "/" + osPath;
    g_free(current);
  }
  gchar* uri = g_filename_to_uri(osPath.c_str(), nullptr, nullptr);
  if (uri != nullptr) {
    Navigate(uri);
    g_free(uri);
  }
}

bool CHtmlWindow::ShowsLocalDocument() const {
  if (m_view == nullptr || m_destroyed) {
    return false;
  }
  const char* uri = webkit_web_view_get_uri(m_view);
  return uri != nullptr && g_str_has_prefix(uri, "file://");
}

bool CHtmlWindow::AwaitLocalDocument() {
  if (ShowsLocalDocument() || m_view == nullptr || m_destroyed) {
    return ShowsLocalDocument();
  }
  // Going back to a local page from a remote one, the local page's process runs the page (and
  // its first calls arrive) before the view has heard that the navigation started. Until the
  // view commits to a document, a call from a document it does not yet show is given time; a
  // call from a remote document is refused once the time has passed.
  constexpr std::chrono::milliseconds kCatchUp{2000};
  std::weak_ptr<void> alive = Lifetime();
  const std::uint64_t commits = m_commits;
  platform::RunMessagesUntil(
      [&] {
        return alive.expired() || m_destroyed || m_commits != commits || ShowsLocalDocument();
      },
      kCatchUp);
  return !alive.expired() && ShowsLocalDocument();
}

bool CHtmlWindow::HasScriptFunction(const std::string& name) {
  if (m_server == nullptr || !ShowsLocalDocument()) {
    return false;
  }
  return m_server->RunScript(m_pageId, ScriptMode::TestForGlobal, platform::AnsiToUtf8(name), {});
}

bool CHtmlWindow::CallScriptFunction(const std::string& name, const std::string& argumentText) {
  if (m_server == nullptr || !ShowsLocalDocument()) {
    return false;
  }
  // The test for the global and the call are one request: the page cannot change in between.
  return m_server->RunScript(m_pageId, ScriptMode::CallIfDefined, platform::AnsiToUtf8(name),
                             platform::AnsiToUtf8(argumentText));
}

void CHtmlWindow::EndDialog() {
  if (m_window == nullptr || m_destroyed || m_endRequested) {
    return;
  }
  m_endRequested = true;
  GtkWidget* window = m_window;
  g_object_ref(window);
  // Not now: the call that asked still has to answer its page.
  platform::PostToMainLoop([window] {
    gtk_widget_destroy(window);
    g_object_unref(window);
  });
}

void CHtmlWindow::CloseSecondary() {
  if (m_secondary) {
    m_secondary->EndDialog();
    m_secondary.reset();
  }
}

void CHtmlWindow::CloseDialog() {
  EndDialog();
}

void CHtmlWindow::TerminateApplication() {
  m_mainWindow->EndDialog();
}

void CHtmlWindow::SetCaption(const std::string& caption) {
  if (m_window != nullptr && !m_destroyed) {
    gtk_window_set_title(GTK_WINDOW(m_window), platform::AnsiToUtf8(caption).c_str());
  }
}

gboolean CHtmlWindow::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) {
  return TRUE;  // handled: no menu
}

gboolean CHtmlWindow::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* window = static_cast<CHtmlWindow*>(self);
  const bool control = (event->state & GDK_CONTROL_MASK) != 0;
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  const bool inspectorKey =
      event->keyval == GDK_KEY_F12 ||
      (control && shift && (event->keyval == GDK_KEY_I || event->keyval == GDK_KEY_i));
  if (window->m_inspectorEnabled && inspectorKey) {
    webkit_web_inspector_show(webkit_web_view_get_inspector(window->m_view));
    return TRUE;
  }
  // Everything else, Enter and Escape included, goes on to the page; a plain GTK window has no
  // default or cancel button for them to press.
  return FALSE;
}

void CHtmlWindow::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<CHtmlWindow*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    ++window->m_commits;
  } else if (event == WEBKIT_LOAD_FINISHED) {
    window->m_loadComplete = true;
  }
}

void CHtmlWindow::OnWindowDestroyed(GtkWidget*, gpointer self) {
  auto* window = static_cast<CHtmlWindow*>(self);
  window->m_destroyed = true;
  if (window->m_server != nullptr && window->m_pageId != 0) {
    window->m_server->UnregisterPage(window->m_pageId);
  }
  window->m_view = nullptr;
}
