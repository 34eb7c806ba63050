#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// What a finished child process left: its exit status (or -signal) and its standard output.
struct CChildResult {
  int m_exitStatus = -1;
  std::string m_output;
};

// Runs `argv` to its end in `workingFolder` (the current folder when empty), with `input` as its
// standard input.
CChildResult RunChild(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& workingFolder = {});

// A program of the program folder (build/bin), by file name.
std::string ProgramPath(const std::string& name);

// Runs kestrane-bridge over `requests` (one JSON request each) and returns its answer lines.
std::vector<std::string> RunBridge(const std::vector<std::string>& requests,
                                   const std::string& appDir,
                                   const std::string& workingFolder = {});

// Checks `condition` every few milliseconds until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The full path of a program found through PATH, or "".
std::string FindProgramOnPath(const std::string& name);
