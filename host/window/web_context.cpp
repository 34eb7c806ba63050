#include "host/window/web_context.h"

#include "host/transport/bridge_server.h"

namespace {

struct CExtensionStart {
  std::string m_folder;
  std::string m_socketPath;
  std::string m_token;
};

void OnInitializeWebExtensions(WebKitWebContext* context, gpointer data) {
  auto* start = static_cast<CExtensionStart*>(data);
  webkit_web_context_set_web_extensions_directory(context, start->m_folder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(ss)", start->m_socketPath.c_str(), start->m_token.c_str()));
}

// The control center downloads nothing: a page (a remote one reached from a local page
// included) could otherwise drop files into the user's home folder without a prompt. The
// download ends before a destination is chosen, so no file is written.
void RefuseDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
  // The page's author learns why in the Web Inspector's console.
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    webkit_web_view_evaluate_javascript(view, "console.warn('kestrane: downloads are refused')", -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void FreeExtensionStart(gpointer data, GClosure*) {
  delete static_cast<CExtensionStart*>(data);
}

}  // namespace

WebKitWebContext* CreateWindowWebContext(const std::string& extensionFolder,
                                         const CBridgeServer* server, const CWebSandbox& sandbox) {
  // Ephemeral: the pages are local files, and nothing of theirs is stored in the user's home.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // Before the context's first web process starts, which is fatal afterwards.
  if (sandbox.m_enabled) {
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    for (const std::string& folder : sandbox.m_readOnlyFolders) {
      webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
    }
  }
  g_signal_connect(context, "download-started", G_CALLBACK(RefuseDownload), nullptr);
  if (server != nullptr) {
    g_signal_connect_data(
        context, "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions),
        new CExtensionStart{RealFolder(extensionFolder), server->SocketPath(), server->Token()},
        FreeExtensionStart, GConnectFlags{});
  }
  return context;
}
