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

void FreeExtensionStart(gpointer data, GClosure*) {
  delete static_cast<CExtensionStart*>(data);
}

}  // namespace

WebKitWebContext* CreateWindowWebContext(const std::string& extensionFolder,
                                         const CBridgeServer* server) {
  // Ephemeral: the pages are local files, and nothing of theirs is stored in the user's home.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  if (server != nullptr) {
    g_signal_connect_data(
        context, "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions),
        new CExtensionStart{extensionFolder, server->SocketPath(), server->Token()},
        FreeExtensionStart, GConnectFlags{});
  }
  return context;
}
