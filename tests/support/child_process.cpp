#include "tests/support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_folder.h"

extern char** environ;

CChildStream CChildStream::ReadFrom(std::string path) {
  return {Kind::File, std::move(path), O_RDONLY};
}

CChildStream CChildStream::WriteTo(std::string path) {
  return {Kind::File, std::move(path), O_WRONLY | O_CREAT | O_TRUNC};
}

CChildStream CChildStream::AppendTo(std::string path) {
  return {Kind::File, std::move(path), O_WRONLY | O_CREAT | O_APPEND};
}

CChildStream CChildStream::Descriptor(int descriptor) {
  return {Kind::Descriptor, {}, 0, descriptor};
}

namespace {

void AddStream(posix_spawn_file_actions_t& actions, int target, const CChildStream& stream) {
  switch (stream.m_kind) {
    case CChildStream::Kind::Inherited:
      break;
    case CChildStream::Kind::File:
      posix_spawn_file_actions_addopen(&actions, target, stream.m_path.c_str(), stream.m_openFlags,
                                       0600);
      break;
    case CChildStream::Kind::Descriptor:
      posix_spawn_file_actions_adddup2(&actions, stream.m_descriptor, target);
      break;
  }
}

std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProcessId SpawnChild(const std::vector<std::string>& argv, const CSpawnOptions& options) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  AddStream(actions, 0, options.m_input);
  AddStream(actions, 1, options.m_output);
  AddStream(actions, 2, options.m_error);
  if (options.m_keepOpen >= 0) {
    // A dup2 onto itself clears close-on-exec in the child only.
    posix_spawn_file_actions_adddup2(&actions, options.m_keepOpen, options.m_keepOpen);
  }
  if (!options.m_workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.m_workingFolder.c_str());
  }
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = options.m_environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp = NullTerminated(environment);
  pid_t pid = -1;
  const int failed =
      posix_spawnp(&pid, arguments.at(0).c_str(), &actions, nullptr,
                   NullTerminated(arguments).data(), options.m_environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  return pid;
}

std::optional<int> WaitForExit(ProcessId pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return std::nullopt;
    }
  }
  return ExitStatusOf(status);
}

int ExitStatusOf(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -WTERMSIG(waitStatus);
}

std::vector<std::string> EnvironmentWithout(std::string_view name) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    if (!entry.starts_with(name) || !entry.substr(name.size()).starts_with('=')) {
      environment.emplace_back(entry);
    }
  }
  return environment;
}

CChildResult RunChild(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& workingFolder) {
  CTempFolder pipes;
  auto inputPath = pipes.Write("stdin", input);
  auto outputPath = pipes.Path() / "stdout";
  CSpawnOptions options;
  options.m_workingFolder = workingFolder;
  options.m_input = CChildStream::ReadFrom(inputPath);
  options.m_output = CChildStream::WriteTo(outputPath);
  CChildResult result;
  result.m_exitStatus = WaitForExit(SpawnChild(argv, options)).value_or(-1);
  result.m_output = ReadFileBytes(outputPath);
  return result;
}

std::string ProgramPath(const std::string& name) {
  return std::string(KESTRANE_PROGRAM_DIR) + "/" + name;
}

std::vector<std::string> RunBridge(const std::vector<std::string>& requests,
                                   const std::string& appDir, const std::string& workingFolder) {
  std::string input;
  for (const auto& request : requests) {
    input += request + "\n";
  }
  auto result =
      RunChild({ProgramPath("kestrane-bridge"), "--app-dir", appDir}, input, workingFolder);
  std::vector<std::string> lines;
  std::istringstream output(result.m_output);
  for (std::string line; std::getline(output, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string FindProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return {};
}

void SetEnvironmentValue(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}
