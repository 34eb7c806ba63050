#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A child's process id as the system numbers processes (a pid_t on Linux, a DWORD on Windows).
using ProcessId = int;

// One of a child's standard streams: the test's own, a file opened for the child, or a
// descriptor of the test's.
struct CChildStream {
  static CChildStream ReadFrom(std::string path);
  // Created with mode 0600 when missing; emptied, or written at its end.
  static CChildStream WriteTo(std::string path);
  static CChildStream AppendTo(std::string path);
  static CChildStream Descriptor(int descriptor);

  enum class Kind { Inherited, File, Descriptor };
  Kind m_kind = Kind::Inherited;
  std::string m_path{};
  int m_openFlags = 0;
  int m_descriptor = -1;
};

// How SpawnChild sets a child up.
struct CSpawnOptions {
  // The child's whole environment ("NAME=value" each); the test's own when unset.
  std::optional<std::vector<std::string>> m_environment{};
  std::string m_workingFolder{};  // the test's current folder when empty
  CChildStream m_input{}, m_output{}, m_error{};
  // A close-on-exec descriptor of the test's that the child keeps, under the same number
  // (Linux only).
  int m_keepOpen = -1;
};

// Starts `argv` (argv[0] a path, or a bare name looked up on PATH) and returns its process id;
// throws when it cannot start. posix_spawn rather than fork: a test process may have threads,
// and nothing but exec is safe in a forked child then. The caller reaps the child. On Windows
// the arguments (UTF-8) are quoted into one command line that the child splits back.
ProcessId SpawnChild(const std::vector<std::string>& argv, const CSpawnOptions& options = {});

// Reaps the child `pid`, waiting for its end: its exit status, or minus the signal that ended it;
// nullopt when there is no such child to reap.
std::optional<int> WaitForExit(ProcessId pid);
// The same reading of a status that waitpid gave.
int ExitStatusOf(int waitStatus);

// The test's own environment without the variable `name`.
std::vector<std::string> EnvironmentWithout(std::string_view name);

// What a finished child process left: its exit status (or -signal) and its standard output.
struct CChildResult {
  int m_exitStatus = -1;
  std::string m_output;
};

// Runs `argv` to its end in `workingFolder` (the current folder when empty), with `input` as its
// standard input.
CChildResult RunChild(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& workingFolder = {});

// A program of the program folder (build/bin), by file name (".exe" added on Windows).
std::string ProgramPath(const std::string& name);

// Runs kestrane-bridge over `requests` (one JSON request each) and returns its answer lines.
std::vector<std::string> RunBridge(const std::vector<std::string>& requests,
                                   const std::string& appDir,
                                   const std::string& workingFolder = {});

// Checks `condition` every few milliseconds until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Sets the test process's environment variable `name` (UTF-8) to `value`.
void SetEnvironmentValue(const std::string& name, const std::string& value);

// What separates the folders in PATH.
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathListSeparator = ':';
#endif

// The full path of a program found through PATH, or "".
std::string FindProgramOnPath(const std::string& name);
