#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "host/window/web_sandbox.h"

class CBridgeServer;

// The web context of the program's windows. Every view made with webkit_web_view_new_with_context()
// gets a web process of its own (never make one as a related view: it would share its opener's
// process), so a modal window's page runs while its opener's script waits in dialog_open; the
// views of one context share one network process (about 11 MiB a window saved). The context
// loads kestrane's extension from `extensionFolder` (an OS path; named to WebKit, which mounts it
// in the sandbox as named, with its symbolic links followed) into each web process and
// hands it the transport's socket and token; without a server the pages get no bridge. With
// `sandbox` on, every web process of the context runs in WebKit's sandbox (see web_sandbox.h).
// The caller owns the returned reference.
WebKitWebContext* CreateWindowWebContext(const std::string& extensionFolder,
                                         const CBridgeServer* server, const CWebSandbox& sandbox);
