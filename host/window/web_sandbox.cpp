#include "host/window/web_sandbox.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"
#include "platform/process_launch.h"

namespace {

// Where WebKit starts them; it looks nowhere else.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDBusProxy = "/usr/bin/xdg-dbus-proxy";

bool IsExecutable(const char* path) {
  return platform::IsExecutableFile(path);
}

std::string FirstLine(const char* text) {
  std::string line = text != nullptr ? text : "";
  line = line.substr(0, line.find('\n'));
  return line;
}

std::string ProbeSandbox() {
  // WebKit's own switch: set to anything but "0", its processes run without the sandbox.
  const char* disabled = g_getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
  if (disabled != nullptr && std::strcmp(disabled, "0") != 0) {
    return "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set";
  }
  if (!IsExecutable(kBubblewrap)) {
    return std::string(kBubblewrap) + " is missing (Debian package bubblewrap)";
  }
  // Started for the D-Bus session and accessibility buses, which desktops have.
  if (!IsExecutable(kDBusProxy)) {
    return std::string(kDBusProxy) + " is missing (Debian package xdg-dbus-proxy)";
  }
  // The namespaces and the mounts of fresh /dev, /proc and /tmp that WebKit asks for; as a user
  // who is not root, bubblewrap makes a user namespace for them.
  const char* argv[] = {kBubblewrap,
                        "--die-with-parent",
                        "--unshare-pid",
                        "--unshare-net",
                        "--unshare-uts",
                        "--unshare-ipc",
                        "--ro-bind",
                        "/",
                        "/",
                        "--dev",
                        "/dev",
                        "--proc",
                        "/proc",
                        "--tmpfs",
                        "/tmp",
                        "/bin/true",
                        nullptr};
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  std::string problem;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                    nullptr, nullptr, nullptr, &errors, &status, &error)) {
    problem = std::string(kBubblewrap) + " cannot be started: " + error->message;
    g_error_free(error);
  } else if (!g_spawn_check_wait_status(status, nullptr)) {
    std::string said = FirstLine(errors);
    problem = "bubblewrap cannot make the sandbox here: " +
              (said.empty() ? "it failed with status " + std::to_string(status) : said);
  }
  g_free(errors);
  return problem;
}

// `path` made absolute (from the current folder) and without a trailing "/".
std::string AbsoluteFolder(std::string path) {
  if (path.empty() || path[0] != '/') {
    gchar* current = g_get_current_dir();
    path = std::string(current) + "/" + path;
    g_free(current);
  }
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

// WebKit refuses these (bubblewrap makes /dev, /proc and /sys afresh, and "/" is everything).
bool MountableInSandbox(const std::string& path) {
  const std::string first = path.substr(1, path.find('/', 1) - 1);
  return !first.empty() && first != "dev" && first != "proc" && first != "sys";
}

// The folder as named and, when symbolic links lie on the way, where they lead: in the sandbox's
// view a link is followed only to what that view holds.
void AddFolder(std::vector<std::string>& folders, const std::string& path) {
  const std::string folder = AbsoluteFolder(path);
  folders.push_back(folder);
  const std::string real = RealFolder(folder);
  if (real != folder) {
    folders.push_back(real);
  }
}

// Whether `name` is webkit-<pid>-<n>, n being one or more digits.
bool IsInstanceFolderOf(const std::string& name, pid_t pid) {
  const std::string prefix = "webkit-" + std::to_string(pid) + "-";
  return name.size() > prefix.size() && name.starts_with(prefix) &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Removes `path` and what it holds, never following a symbolic link; what cannot be removed stays.
void RemoveTree(const std::string& path) {
  GStatBuf status;
  if (g_lstat(path.c_str(), &status) != 0) {
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    if (GDir* folder = g_dir_open(path.c_str(), 0, nullptr)) {
      while (const gchar* name = g_dir_read_name(folder)) {
        RemoveTree(path + "/" + name);
      }
      g_dir_close(folder);
    }
  }
  g_remove(path.c_str());
}

}  // namespace

CWebSandboxFolders::~CWebSandboxFolders() {
  // The runtime folder as WebKit takes it.
  const std::string flatpak = std::string(g_get_user_runtime_dir()) + "/.flatpak";
  GDir* folder = g_dir_open(flatpak.c_str(), 0, nullptr);
  if (folder == nullptr) {
    return;
  }
  std::vector<std::string> own;
  while (const gchar* name = g_dir_read_name(folder)) {
    if (IsInstanceFolderOf(name, getpid())) {
      own.push_back(flatpak + "/" + name);
    }
  }
  g_dir_close(folder);
  for (const std::string& path : own) {
    RemoveTree(path);
  }
}

std::string RealFolder(const std::string& path) {
  const std::string folder = AbsoluteFolder(path);
  char real[PATH_MAX];
  return realpath(folder.c_str(), real) != nullptr ? std::string(real) : folder;
}

const std::string& WebSandboxProblem() {
  static const std::string problem = ProbeSandbox();
  return problem;
}

CWebSandbox PlanWebSandbox(const CHostContext& host, const std::string& socketFolder,
                           std::string& problem) {
  problem = WebSandboxProblem();
  if (!problem.empty()) {
    return {};
  }
  std::vector<std::string> folders;
  AddFolder(folders, platform::ToOsPath(host.m_appDir));
  // Only where the per-user folder's links lead, never the links themselves: bubblewrap mounts
  // the folders in no fixed order, and a link inside one mounted folder that leads to another
  // not mounted yet is no place to mount on (the web process would not start).
  if (!host.m_interfaceDir.empty()) {
    folders.push_back(RealFolder(platform::ToOsPath(host.m_interfaceDir)));
  }
  folders.push_back(RealFolder(platform::ToOsPath(host.m_appDir + "kestrane-webext/")));
  if (!socketFolder.empty()) {
    AddFolder(folders, socketFolder);
  }
  for (const std::string& folder : folders) {
    if (!MountableInSandbox(folder)) {
      problem = "WebKit cannot mount " + folder + " in the sandbox";
      return {};
    }
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return {true, folders};
}

bool WebSandboxRequired() {
  const char* value = std::getenv("KESTRANE_REQUIRE_SANDBOX");
  return value != nullptr && std::strcmp(value, "1") == 0;
}
