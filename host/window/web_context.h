#pragma once

#include <webkit2/webkit2.h>

#include <string>

class CBridgeServer;

// A web context of its own for one window's view, so that every window's page runs in a web
// process of its own: a modal window's page must run while its opener's script waits in
// dialog_open. The context loads kestrane's extension from `extensionFolder` (an OS path) and
// hands it the transport's socket and token; without a server the pages get no bridge.
// The caller owns the returned reference.
WebKitWebContext* CreateWindowWebContext(const std::string& extensionFolder,
                                         const CBridgeServer* server);
