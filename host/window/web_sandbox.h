#pragma once

#include <string>
#include <vector>

#include "core/host_context.h"

// WebKit's sandbox for the pages' web processes. Each runs under bubblewrap in namespaces of its
// own (mount, process, network, host name) and sees the system's programs, libraries and data,
// what WebKit gives every web process (fonts, themes, the display's and the sound server's
// sockets, a filtered D-Bus, the user's cache folder) and the folders a CWebSandbox names,
// read-only. Files the pages load by URI (documents, images, styles, scripts) are read by
// WebKit's network process, which runs outside it, as the bridge does in kestrane: the pages'
// calls still reach whatever the user may.
//
// WebKit starts /usr/bin/bwrap and /usr/bin/xdg-dbus-proxy at these paths and ends the whole
// program (a fatal GLib error) when either cannot start or bubblewrap fails, so the sandbox is
// turned on only once a probe has shown that it can start.

struct CWebSandbox {
  bool m_enabled = false;
  // OS paths (UTF-8, absolute, no trailing "/").
  std::vector<std::string> m_readOnlyFolders;
};

// Why the sandbox cannot start on this system, "" when it can: a program missing, bubblewrap
// failing to make its namespaces (no user namespaces, an old kernel, some containers; its own
// words), or WebKit told to do without (WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS). The probe runs
// once per process: bubblewrap started the way WebKit starts it, with a program that does nothing.
const std::string& WebSandboxProblem();

// The sandbox for the windows of `host`'s program folder, whose transport listens in
// `socketFolder` (an OS path; "" for none): on, with the program folder, the interface folder,
// the extension's folder and the socket folder (where symbolic links lead, as the per-user
// folder's do into an installed one), when the probe passes and WebKit can mount every one of
// them. Else off, and `problem` says why. The extension's folder must be given to WebKit as
// RealFolder() gives it, which WebKit mounts as given.
CWebSandbox PlanWebSandbox(const CHostContext& host, const std::string& socketFolder,
                           std::string& problem);

// `path` (an OS path; a relative one is taken from the current folder) with every symbolic link
// on the way followed, without a trailing "/"; as given when it cannot be resolved.
std::string RealFolder(const std::string& path);

// True when KESTRANE_REQUIRE_SANDBOX=1: a control center that cannot have the sandbox does not
// start.
bool WebSandboxRequired();

// WebKit's sandbox makes a folder for every web process it starts, the way Flatpak makes one for
// each instance it runs (bubblewrap's bwrapinfo.json, which the desktop portal reads):
// <runtime folder>/.flatpak/webkit-<pid of this process>-<n>/, the runtime folder being
// $XDG_RUNTIME_DIR or, without it, the user's cache folder. WebKitGTK 2.50.6 never removes them,
// so every run of kestrane left one per window behind. This object removes the folders of that
// form named after this process when it goes, whether the program ends by itself or is asked to
// (SIGTERM ends the main loop, see WatchForEndRequests), and nothing else of WebKit's or
// Flatpak's. Make it before the windows, so that it goes after them and their web processes. It
// can go once WebKit removes its folders itself.
class CWebSandboxFolders {
 public:
  CWebSandboxFolders() = default;
  CWebSandboxFolders(const CWebSandboxFolders&) = delete;
  CWebSandboxFolders& operator=(const CWebSandboxFolders&) = delete;
  ~CWebSandboxFolders();
};
