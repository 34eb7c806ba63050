#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/private_display.h"
#include "tests/support/running_child.h"
#include "tests/support/temp_folder.h"

// The control center as users start it: a program folder of its own (kestrane and its extension
// copied from build/bin) under a temporary folder, its pages in interface/, started on a display
// of the test's own with its own runtime folder.
class CKestraneProgram {
 public:
  // `folderName` is the program folder's name under the temporary folder (UTF-8).
  explicit CKestraneProgram(const std::string& folderName = "program");

  const std::filesystem::path& Folder() const { return m_folder; }
  // Writes interface/<name>; the page script gets report(name, value) first (below).
  void AddPage(const std::string& name, const std::string& body);
  // Sends the program's standard error to `path` from the next Start on.
  void RedirectStandardError(const std::filesystem::path& path) { m_standardError = path; }
  // From the next Start on, starts `launcher` with the program's command line appended: a
  // command that sets something up and then replaces itself with that command line (exec), so
  // that Pid() stays the program's.
  void StartThrough(const std::vector<std::string>& launcher) { m_launcher = launcher; }
  // `arguments` follow the program on its command line.
  void Start(const std::vector<std::string>& environment = {},
             const std::vector<std::string>& arguments = {});

  // What the page reported under `name` through report(): waits for it; "" after the time-out.
  std::string Result(const std::string& name);
  // Tells the page's waitFor(name) (below) to go on.
  void Signal(const std::string& name);
  // The exit status once the program has ended; nullopt when it still runs after `timeout`.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool Running() { return m_child && m_child->Running(); }
  pid_t Pid() const { return m_child ? m_child->Pid() : -1; }

  const CPrivateDisplay& Display() const { return m_display; }
  // The window's id on the display once it is shown.
  std::string WindowId();
  // The transport's socket (under the program's own runtime folder).
  std::filesystem::path SocketPath() const;
  // The program's own runtime folder ($XDG_RUNTIME_DIR).
  const std::filesystem::path& RuntimeFolder() const { return m_runtime.Path(); }

 private:
  CPrivateDisplay m_display;
  CTempFolder m_temp;
  CTempFolder m_runtime;
  std::filesystem::path m_folder;
  std::unique_ptr<CRunningChild> m_child;
  std::filesystem::path m_standardError;
  std::vector<std::string> m_launcher;
};

// The script every test page starts with:
//   root                    the program folder, as the bridge writes it
//   report(name, value)     hands String(value) to the test (CKestraneProgram::Result)
//   waitFor(name, then)     runs then() once the test has called Signal(name)
//   attempt(f)              f()'s value, or "throws <name>" when it throws
extern const char* const kPageHarness;
